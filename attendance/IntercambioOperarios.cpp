#include "attendance/IntercambioOperarios.h"

#include "components/QZLTable.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"

#include <QRegularExpression>

#include <memory>

namespace intercambio {

namespace {
const QString kBaseIntercambio = QStringLiteral("Database");
// Operator codes are written as quoted texts: the same statement compares
// them with number columns and with the text keys of DOCUTRON and the like.
// They are whole numbers the program writes, never a user's text.
QString literal(int codigo) { return ValorASQL(QString::number(codigo)); }
bool entero(const QString& t, int* v)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (ok && v)
        *v = n;
    return ok;
}
}  // namespace

bool ParValido(const QString& Origen, const QString& Destino, int* O, int* D, QString* Motivo)
{
    int o = 0, d = 0;
    QString motivo;
    if (!entero(Origen, &o) || o < 1 || o > CodigoMaximo)
        motivo = QStringLiteral("el Origen '") + Origen + QStringLiteral("' no es un código de operario (1 a 9999)");
    else if (!entero(Destino, &d) || d < 1 || d > CodigoMaximo)
        motivo = QStringLiteral("el Destino '") + Destino + QStringLiteral("' no es un código de operario (1 a 9999)");
    else if (o == d)
        motivo = QStringLiteral("el Origen y el Destino son el mismo operario");
    if (O)
        *O = o;
    if (D)
        *D = d;
    if (Motivo)
        *Motivo = motivo;
    return motivo.isEmpty();
}

QList<Columna> ColumnasOperario(const QString& Estructura)
{
    QList<Columna> out;
    const QStringList patrones = {QStringLiteral("CodigoOperario")};
    for (const QString& linea : Estructura.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        const QStringList items = linea.split(QLatin1Char('/'));
        if (items.size() < 4 || items[1] != QLatin1String("C") || items[0] == QLatin1String("ORIGEN"))
            continue;
        for (const QString& p : patrones)
            if (items[3].contains(p, Qt::CaseSensitive)) {
                out << Columna{items[0], items[3]};
                break;
            }
    }
    return out;
}

void TIntercambio::Estado(const QString& Campo, int Origen, const QString& Tabla)
{
    if (MostrarEstado)
        MostrarEstado(QStringLiteral("Procesando ") + Campo + QLatin1Char(' ') + QString::number(Origen)
                      + QStringLiteral(" tabla ") + Tabla);
}

bool TIntercambio::TablaConFilas(const QString& Tabla)
{
    // A savepoint: a table that cannot be opened (or is created by the open)
    // leaves the pair's transaction as it was.
    bool conFilas = false;
    EnTransaccion(kBaseIntercambio, [&]() -> bool {
        conFilas = false;
        const std::unique_ptr<TQZLTable> tabla(new TQZLTable(&m_duenio));
        tabla->SetTableName(TModuloDatos::NombreTablaReal(Tabla));
        if (!fGENEINIC || !fGENEINIC->AperturaTablaOK(tabla.get()))
            return false;
        conFilas = !(ModuloDatos && ModuloDatos->EsTablaVacia(tabla.get()));
        tabla->Close();
        return true;
    });
    return conFilas;
}

Resultado TIntercambio::SustituirDato(const QString& Tabla, const QString& Campo, int Viejo, int Nuevo,
                                      const QString& Condicion)
{
    if (!TablaConFilas(Tabla))
        return Resultado::Hecho;
    Estado(Campo, Viejo, Tabla);
    QString donde = QStringLiteral(" WHERE ") + Campo + QStringLiteral(" = ") + literal(Viejo);
    if (!Condicion.isEmpty())
        donde += QStringLiteral(" AND ") + Condicion;
    // One statement for every row: either all of them take the new code or
    // none does and the pair fails.
    // The query's failure is told once its savepoint is undone.
    bool empezado = false, consultada = true, sinFilas = false, grabado = false;
    QString motivo;
    try {
        grabado = EnTransaccion(kBaseIntercambio, [&]() -> bool {
            empezado = true;
            consultada = true;
            sinFilas = false;
            double cuenta = 0;
            try {
                cuenta = bd::Numero(QStringLiteral("SELECT COUNT(*) FROM ") + Tabla + donde, {}, kBaseIntercambio);
            } catch (const std::exception& e) {
                motivo = ExceptionMessage(e);
                consultada = false;
                return false;
            }
            sinFilas = cuenta == 0;
            if (!sinFilas)
                bd::Ejecutar(QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + Campo + QStringLiteral(" = ")
                                 + literal(Nuevo) + donde,
                             {}, kBaseIntercambio);
            return true;
        });
    } catch (const std::exception& e) {
        // Only the update's failure is the pair's incident; a savepoint that
        // cannot begin or end leaves as it came.
        if (!empezado || sinFilas)
            throw;
        bd::RegistrarFallo(QStringLiteral("UPDATE ") + Tabla + QStringLiteral(" SET ") + Campo, e);
    }
    if (!consultada) {
        // The query's own report, then the incident.
        MensajeAdvertencia(QStringLiteral("¡No es posible ejecutar la sentencia SQL. Motivo: ") + motivo);
        Incidencias << QStringLiteral("La tabla ") + Tabla + QStringLiteral(" no se puede procesar. Motivo: ") + motivo;
        return Resultado::NoProcesable;
    }
    if (sinFilas)
        return grabado ? Resultado::Hecho : Resultado::NoProcesable;
    if (!grabado) {
        Incidencias << QStringLiteral("¡Error grabando el dato ") + QString::number(Viejo) + QStringLiteral(" en la tabla ")
                           + Tabla + QStringLiteral("!");
        return Resultado::FilaNoGrabada;
    }
    return Resultado::Hecho;
}

bool TIntercambio::EliminarDato(const QString& Tabla, const QString& Campo, int Viejo)
{
    Estado(Campo, Viejo, Tabla);
    const QString sentencia =
        QStringLiteral("DELETE FROM ") + Tabla + QStringLiteral(" WHERE ") + Campo + QStringLiteral(" = ") + literal(Viejo);
    bool empezado = false, hecho = false;
    try {
        hecho = EnTransaccion(kBaseIntercambio, [&] {
            empezado = true;
            bd::Ejecutar(sentencia, {}, kBaseIntercambio);
        });
    } catch (const std::exception& e) {
        if (!empezado)
            throw;  // a savepoint that cannot begin leaves as it came
        // No message of its own: the incident tells it, the log keeps why.
        bd::RegistrarFallo(sentencia, e);
    }
    if (!hecho) {
        Incidencias << QStringLiteral("¡Error eliminando el dato ") + QString::number(Viejo) + QStringLiteral(" en la tabla ")
                           + Tabla + QStringLiteral("!");
        return false;
    }
    return true;
}

bool TIntercambio::ProcesarEquivalencia(int Origen, int Destino)
{
    // Columns of the structure files: one that cannot be processed is an
    // incident; a row that cannot take the new code fails the pair.
    for (const Columna& c : ColumnasOperario(m_estructura))
        if (SustituirDato(c.Tabla, c.Campo, Origen, Destino) == Resultado::FilaNoGrabada)
            return false;
    // A statement that fails here fails the pair: the caller rolls it back.
    const bool existe = bd::Existe(QStringLiteral("SELECT Codigo FROM OPERARIO WHERE Codigo = ") + literal(Destino), {}, kBaseIntercambio);
    bool ok = existe ? EliminarDato(QStringLiteral("OPERARIO"), QStringLiteral("Codigo"), Origen)
                     : SustituirDato(QStringLiteral("OPERARIO"), QStringLiteral("Codigo"), Origen, Destino) == Resultado::Hecho;
    const struct {
        const char *tabla, *campo, *condicion;
    } fijas[] = {
        {"AVISO", "OperarioRecepcion", ""},
        {"AVISO", "OperarioResponsable", ""},
        {"DOCUTRON", "ClaveTabla", "(NombreTabla = 'OPERARIO')"},
        {"GRANTAB", "ClaveTabla", "(NombreTabla = 'OPERARIO')"},
        {"CONTACTO", "CodigoTabla", "(NombreTabla = 'OPERARIO')"},
        {"DESCOMP", "Codigo", "Naturaleza = 'Trabajo'"},
        {"DESCOMPL", "Codigo", "Naturaleza = 'Trabajo'"},
        {"DESUNIPL", "Codigo", "Naturaleza = 'Trabajo'"},
    };
    for (const auto& f : fijas) {
        if (!ok)
            break;
        ok = SustituirDato(QLatin1String(f.tabla), QLatin1String(f.campo), Origen, Destino, QLatin1String(f.condicion))
             == Resultado::Hecho;
    }
    return ok;
}

}  // namespace intercambio
