#include "genew/records/ServiciosRegistros.h"

#include "genew/framework/Hooks.h"
#include "genew/records/EliminacionRegistros.h"
#include "genew/records/Ventanas.h"
#include "genew/records/Visores.h"
#include "platform/core/Seam.h"

namespace {

class TServiciosRegistrosRecords final : public ServiciosRegistros {
public:
    void MostrarDetalle(const QString& Texto, const QString& Titulo, const QString& Opciones) override
    {
        ::MostrarDetalle(Texto, Titulo, Opciones);
    }
    // Any record may have documents, files, groups or relations attached.
    bool TieneRegistrosAsociados(TQZLTable*) override { return true; }
    bool EliminarRegistrosAsociados(TQZLTable* Tabla) override { return eliminacion::EliminarRegistrosAsociados(Tabla); }
    void BuscarDatos(const QString& NombreTabla, const QString&, const QString& Opciones, QVariant& Resultado) override
    {
        Resultado = ::BuscarDatos(NombreTabla, Opciones);
    }
    QVariant SeleccionarEmpresasAConsolidar() override
    {
        if (!fGENECOPI)
            fGENECOPI = new TfGENECOPI;
        return fGENECOPI->SeleccionarEmpresasAConsolidar();
    }
};

}  // namespace

void InstalarServiciosRegistros()
{
    static TServiciosRegistrosRecords servicios;
    Seam<ServiciosRegistros>::install(&servicios);
}
