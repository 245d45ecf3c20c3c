#pragma once
// The SQL services the framework asks of the data module. The framework sits
// below the data module, yet its start-up and table services run statements,
// write INI values and need the program's table names; the data module
// provides them (InstalarServiciosModuloDatos, installed by the program entry
// and by the test support of programs that link the data module). Nothing
// installed is a fault of the program, reported by the seam.
#include "platform/core/Seam.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QVariantList>

class QObject;
class TQZLTable;

struct ServiciosSQL {
    virtual ~ServiciosSQL() = default;
    // A statement on a named connection, rows as text (see the data module).
    virtual QString EjecutarSentenciaSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                         const QString& Opciones) = 0;
    // A statement with its values bound ("?"), its rows read typed (the data
    // module's bd::Filas); a failure raises.
    virtual db::Result Filas(const QString& Sentencia, const QVariantList& Valores, const QString& Conexion) = 0;
    virtual QString EjecutarSentenciaADOSQL(const QString& SentenciaSQL, const QString& NombreDatabase,
                                            const QString& Opciones) = 0;
    virtual bool InsertSQL(const QString& ListaParametros, const QString& NombreDatabase, const QString& Opciones) = 0;
    virtual QString NombreTablaReal(const QString& NombreTabla) = 0;
    virtual QString NombreTablaOriginal(const QString& NombreTabla) = 0;
    virtual QString NombreTablaTemporal(const QObject* Sender, int NInstancia) = 0;
    virtual QString NombreCamposIndice(const QString& NombreTabla, const QString& NombreIndice) = 0;
    virtual void GrabarValorArchivoINI(const QString& NombreArchivoINI, const QString& NombreSeccion,
                                       const QString& NombreCampo, const QString& Valor) = 0;
    // The general parameters of the company while the data module has them
    // open; none otherwise.
    virtual TQZLTable* ParametrosGeneralesAbiertos() = 0;
};

inline ServiciosSQL& ServiciosSQLPrograma() { return Seam<ServiciosSQL>::get(); }
