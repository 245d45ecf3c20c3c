#include "program/ServiciosPrograma.h"

#include "bonus/TfPRIMMENU.h"
#include "components/QZLTable.h"
#include "genew/consola/TfGENECSQL.h"
#include "genew/consultasusuario/InstalacionConsultas.h"
#include "genew/datamodule/ImpresionQR.h"
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/dialogs/TfGENEDIAG.h"
#include "genew/dialogs/VentanasDialogos.h"
#include "genew/framework/Mensajes.h"
#include "genew/graficos/TfGENEGRAF.h"
#include "genew/informes/InstalacionInformes.h"
#include "genew/records/ServiciosRegistros.h"
#include "genew/records/TfGENELPRO.h"
#include "platform/core/Seam.h"
#include "platform/report/QuickRep.h"
#include "webservices/ServiciosWeb.h"

namespace {

// The listings print the company logo the main window shows.
class EntornoListadosPrograma : public EntornoListados {
public:
    QString PathLogoEmpresa() override { return TfPRIMMENU::PathLogoEmpresa(); }
};

// A keyed table that feeds a report is read whole, not in blocks: the report
// counts its records for its progress before it walks them.
class InformesTablaPrograma : public InformesTabla {
public:
    bool EsDataSetDeInforme(const TQZLTable* tabla) override { return qr::TQuickRep::FeedsAReport(tabla); }
};

}  // namespace

void InstalarServiciosPrograma()
{
    // The units' initializations first.
    RegistrarEnlacesServiciosWeb();
    InstalarAvisosFramework();
    InstalarServiciosModuloDatos();
    InstalarServiciosImpreso();
    InstalarVentanasDialogos();
    InstalarDiagnosticoInstalacion();
    InstalarServiciosRegistros();
    InstalarListadoProgramable();
    InstalarInformesPersonalizados();
    InstalarVisorGraficos();
    InstalarConsolaSQL();
    InstalarConsultasUsuario();
    static EntornoListadosPrograma entornoListados;
    Seam<EntornoListados>::install(&entornoListados);
    static InformesTablaPrograma informesTabla;
    Seam<InformesTabla>::install(&informesTabla);
}
