/*
 * Routes the framework's SQL calls to the data module's static functions and puts the module's
 * services in place. A single stateless adapter passes arguments and results on unchanged, so
 * statement options, errors and name rules are settled in TModuloDatos and, for row queries, in
 * bd::Filas. Within the adapter, only the request for the parameter table looks at a live module
 * instance. The install function registers this adapter first, then calls the installers for
 * windows, incidents and Word documents.
 */
#include "genew/datamodule/ServiciosModulo.h"

#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/framework/ServiciosSQL.h"

namespace {

// The static SQL services of the module: they run before any instance of the
// module exists, so the implementation holds no state of its own.
class TServiciosSQLModuloDatos final : public ServiciosSQL {
public:
    QString EjecutarSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                 const QString& Opciones) override
    {
        return TModuloDatos::EjecutarSentenciaSQL(SentenciaSQL, NombreDatabase, Opciones);
    }
    db::Result Filas(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion) override
    {
        return bd::Filas(Sentencia, Valores, Conexion);
    }
    QString EjecutarSentenciaADOSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                    const QString& Opciones) override
    {
        return TModuloDatos::EjecutarSentenciaADOSQL(SentenciaSQL, NombreDatabase, Opciones);
    }
    bool InsertSQL(const QString& ListaParametros, const QString& NombreDatabase, const QString& Opciones) override
    {
        return TModuloDatos::InsertSQL(ListaParametros, NombreDatabase, Opciones);
    }
    QString NombreTablaReal(const QString& NombreTabla) override { return TModuloDatos::NombreTablaReal(NombreTabla); }
    QString NombreTablaOriginal(const QString& NombreTabla) override
    {
        return TModuloDatos::NombreTablaOriginal(NombreTabla);
    }
    QString NombreTablaTemporal(const QObject* Sender, int NInstancia) override
    {
        return TModuloDatos::NombreTablaTemporal(Sender, NInstancia);
    }
    QString NombreCamposIndice(const QString& NombreTabla, const QString& NombreIndice) override
    {
        return TModuloDatos::NombreCamposIndice(NombreTabla, NombreIndice);
    }
    void GrabarValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                               const QString& NombreCampo, const QString& Valor) override
    {
        TModuloDatos::GrabarValorArchivoINI(NombreArchivoINI, NombreSeccion, NombreCampo, Valor);
    }
    // Null means either that no module exists or that its parameter table is closed, so a caller
    // needs one test before reading; the table is not opened here.
    TQZLTable* ParametrosGeneralesAbiertos() override
    {
        TQZLTable* p = ModuloDatos ? ModuloDatos->ParamGenerales : nullptr;
        return p && p->Active() ? p : nullptr;
    }
};

}  // namespace

void InstalarServiciosModuloDatos()
{
    // Static because install is given only an address: the adapter has to outlive this call. A
    // second call reuses the same object.
    static TServiciosSQLModuloDatos servicios;
    Seam<ServiciosSQL>::install(&servicios);
    InstalarServiciosVentanas();
    InstalarServiciosIncidencias();
    InstalarDocumentosWord();
}
