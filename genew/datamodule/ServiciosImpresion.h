#pragma once
// The print engine's services over the data module: stored print forms
// (IMPRESO), the general parameters, the print history (CTRLIMPR) and the
// tables linked to a form's fields, all on the current company's database.
// The program entry installs them at start, with the SQL services; test
// programs that link the data module do the same in their support. Before
// the service form and the module exist the answers are the plain ones.
#include "genew/printing/engine/ServiciosImpreso.h"

#include <QPointer>
#include <QString>
#include <map>

class QWidget;
class TQZLTable;
class TfGENEIMPR;

class TServiciosImpresoModuloDatos : public ServiciosImpreso {
public:
    TServiciosImpresoModuloDatos();
    TServiciosImpresoModuloDatos(const TServiciosImpresoModuloDatos&) = delete;
    TServiciosImpresoModuloDatos& operator=(const TServiciosImpresoModuloDatos&) = delete;
    ~TServiciosImpresoModuloDatos() override;
    bool LeerImpreso(const QString& codigo, TRegistroImpreso& r) override;
    // From the module's row of PARAGENE, whose computed fields (TieneTicketBAI)
    // exist only there.
    QString ParametroGeneral(const QString& nombre) override;
    // The general mode rules. Under "Por Impreso" the mode is the form's
    // own: the form being printed is known here, and the last form printed
    // for the table (what a deletion goes by) does not exist before the
    // table's first controlled print, which would never be recorded then.
    QString ControlImpresionEfectivo(const QString& tabla, const QString& modoImpreso) override;
    QString NombreCamposIndice(const QString& tabla, const QString& indice) override;
    QList<QVariantMap> Consultar(const QString& sentencia) override;
    bool InsertSQL(const QString& listaParametros) override;
    int ContadorLinea(const QString& tabla, const QString& campo) override;
    QString CodigoUsuario() override;
    QString FechaHoraCero() override;
    QString CarpetaTemporal() override;
    // The name of the active company, as the main window shows it.
    QString NombreEmpresa() override;
    QString Plantilla(const QString& campo) override;
    bool EsCampoNoVisible(const QString& campo) override;
    // Asked of date-time fields only: those named for an hour hold a time.
    bool EsCampoHora(const QString& campo) override;
    QString Traducir(const QString& texto, const QString& idioma) override;
    TDataSet* TablaConexion(const QString& nombreFisico) override;
    void LiberarTablasConexion() override;
    QString GrupoAnalisisDelDato(const QString& tabla, const QString& categoria, const QString& clave) override;
    QString ClaveAdjuntos(const TDataSet& tabla, const QStringList& campos, const QString& tablaAdjuntos,
                          const QString& almacen) override;
    bool& CancelarProceso() override;
    bool EsProcesoAutorizado(const QString& proceso) override;
    // The framework's company choice; the company's abbreviation from EMPRESA.
    bool CambioEmpresa(QString& abreviatura) override;
    // The company the framework works on, its abbreviation from EMPRESA.
    bool EmpresaActual(QString& abreviatura) override;
    // The record tools (ServiciosMantenimiento) and the programmable listing
    // on a keyed table; false for any other dataset.
    bool HerramientaRegistro(const QString& herramienta, TDataSet* tabla) override;
    QStringList TablasEmpresa() override;
    std::unique_ptr<TDataSet> AbrirTabla(const QString& nombre) override;
    // The title's number in the program map "TELQAR.MAP".
    int ContextoAyuda(const QString& titulo) override;
    void MostrarAyuda(int contexto) override;
    void MostrarAyudaVentana(const QString& titulo) override;
    // The data module's workbook export: one sheet, a title row per block
    // when wanted, the lines of each header after it; fields tagged 999 left out.
    void ExportarRegistrosAExcel(TDataSet* cabecera, TDataSet* lineas, const QString& nombreFichero,
                                 const QString& opciones) override;
    QStringList ObjetosEnBLOBTAB(const QString& tabla, const QString& clave) override;
    QString GetTipoObjetoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& idObjeto) override;
    // The object written to a temporary file named with its type.
    QString GetArchivoEnBLOBTAB(const QString& tabla, const QString& clave, const QString& idObjeto) override;

private:
    // Linked tables by company database and physical name, for one engine.
    std::map<QString, QPointer<TQZLTable>> m_pool;
};

void InstalarServiciosImpreso();
// Ctrl+P on a print-form lookup box: the print-form window on that form, modal.
void AbrirConfiguracionImpresosEnContexto(const QString& codigo);
// The program's menu item: the print-form window on the company the program
// works on, not modal, one at a time; null when it could not open.
TfGENEIMPR* AbrirConfiguracionImpresos(QWidget* padre);
