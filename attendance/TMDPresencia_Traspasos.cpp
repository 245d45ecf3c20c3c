// Readings into clock punches, and punches into stop bonos and manufacturing
// parts. Every transfer writes through the company connection under one
// EnTransaccion unit (a savepoint when the caller already runs a transaction), so
// a punch, the record made from it and the marks that say so go together.
#include "attendance/PartesMarcaje.h"
#include "attendance/TMDPresencia.h"
#include "attendance/TiemposPresencia.h"

#include "components/QZLDatabase.h"
#include "components/Respuestas.h"
#include "components/Transaccion.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Valores.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Textos.h"
#include "genew/framework/RutinasGenerales.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Numbers.h"
#include "platform/core/Variant.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "production/ActualizacionPartes.h"
#include "production/TMDProduccion.h"

#include <QRegularExpression>

#include <optional>

using namespace presencia;

// One pending reading as the transfer walks it.
struct LecturaLeida {
    // Null columns reach these fields as zero or an empty string, because the loader goes through
    // EnteroDe, NumeroDe and TextoDe. The transfers therefore test NumeroSecuencia == 0 or an
    // empty UnidadInterna to learn that a reading names no operation or no unit.
    int Numero = 0;
    int CodigoOperario = 0;
    double Fecha = 0;
    double Hora = 0;  // time of day, rounded to the second
    QString TipoMarcaje;
    int CodigoIncidencia = 0;
    qint64 NumeroOrden = 0;
    int NumeroSecuencia = 0;
    QString CodigoProceso;
    double PiezasBuenas = 0, PiezasDefectuosas = 0, PiezasRecuperables = 0;
    QString GradoAvance;
    QString UnidadInterna;
};

namespace {

// This text and the next two are compared letter for letter with the trimmed TipoMarcaje of a
// reading, and they choose its transfer in TraspasarMarcajes. Changing one of them would leave the
// stored readings of that kind pending with no message.
const QString kProduccion = QStringLiteral("Produccion");
const QString kFabricacion = QStringLiteral("Fabricacion");
const QString kTipoIncidencia = QStringLiteral("Incidencia");
const QString kErrorMarcaje = QStringLiteral("¡Imposible grabar el marcaje de la lectura número ");
const QString kNoActualizado = QStringLiteral("¡Diario de marcajes no actualizado!");
const QString kNoEliminado = QStringLiteral("¡Diario de marcajes no eliminado!");
// Besides opening the user's message, this prefix works as a mark: the handlers at the end of
// TraspasarMarcajeAProduccion look for it to tell a message that is already complete from one that
// still needs it.
const QString kParteNoRegistrado = QStringLiteral("¡Parte no registrado!. Motivo: ");
// Statements that mark readings by number carry at most this many.
constexpr int kNumerosPorSentencia = 500;

db::Connection& Conexion()
{
    // Any missing link in the chain gives a null pointer and then the exception, so callers can
    // use the returned reference without a check of their own.
    db::Connection* c = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->Handle() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("La conexión con la base de datos de la empresa no está abierta"));
    return *c;
}

// The transfers' statements run straight on the company connection: their
// tables must exist before the first of them, as the statement services
// would have made them.
void AsegurarTablas(db::Connection& c)
{
    // Only a missing table costs a call to the statement service, which is handed a plain SELECT
    // on it. A table used by a new statement in these transfers has to be added to this list,
    // since the direct connection does not go through that service.
    for (const char* t : {"LECTURA", "MARCAJE", "OPERARIO", "ORDEN", "OORDEN", "ORDENF", "UDADINT", "INCIDENC", "BONO",
                          "PARAPRIM", "PARTEF", "PROCESO", "PARTE", "GCNTROL"})
        if (!c.tableExists(QString::fromLatin1(t)))
            TModuloDatos::CreacionTablasSentenciaSQL(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t), QString());
}

// The transfers that can be entered from outside this flow take their connection here. The steps
// they call for a single reading or pair use Conexion() instead, as the tables were already looked
// at on the way in.
db::Connection& ConexionTablas()
{
    db::Connection& c = Conexion();
    AsegurarTablas(c);
    return c;
}

QString Lit(const QVariant& v) { return ValorASQL(v); }
// Serves both halves of an instant: callers pass a bare day for the Fecha columns and a fraction
// of a day for the Hora columns, and each is written as a date-time value.
QString FechaLit(double d) { return ValorASQL(VarFromDateTime(TDateTime(d))); }
// QString::number ignores the user's locale, so the decimal mark is a point, as SQL needs: 2.5 is
// written 2.5 and not 2,5. Fifteen significant digits keep the tail of binary fractions out, so
// 0.1 stays 0.1.
QString Num(double v) { return QString::number(v, 'g', 15); }

// This reader and the four after it turn null into zero or an empty string, so the code behind
// them cannot tell a null column from a stored zero. Where that difference matters, the raw value
// has to be looked at.
double FechaDe(const QVariant& v) { return v.isNull() ? 0 : Dia(VarToDateTime(v).value()); }
double HoraDe(const QVariant& v) { return v.isNull() ? 0 : HoraRedondeada(VarToDateTime(v).value()); }
double NumeroDe(const QVariant& v) { return v.isNull() ? 0 : VarToFloat(v); }
qint64 EnteroDe(const QVariant& v) { return v.isNull() ? 0 : VarToInt(v); }
QString TextoDe(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// The next punch number: the table's highest plus 1.
int SiguienteNumero(db::Connection& c, const QString& Tabla, const QString& Campo)
{
    // MAX over an empty table still returns one row, holding null; EnteroDe makes it 0 and the
    // first number is 1. With 41 as the highest the answer is 42. Nothing is reserved by asking,
    // so the callers here ask inside the same unit that inserts the row.
    const db::Result r = c.exec(QStringLiteral("SELECT MAX(") + Campo + QStringLiteral(") FROM ") + Tabla);
    return r.rows.isEmpty() ? 1 : int(EnteroDe(r.rows[0].value(0))) + 1;
}

// The note of a refused reading; a failure to write it only loses the note
// (and goes to the log).
void AnotarLectura(db::Connection& c, int Numero, const QString& Nota)
{
    // The note is bound rather than written into the text, so quotes in it need no care. Only
    // Observaciones changes: MarcajeTraspasado stays as it was, and the refused reading is tried
    // again on the next run.
    const QString sql = QStringLiteral("UPDATE LECTURA SET Observaciones = ? WHERE Numero = ") + QString::number(Numero);
    try {
        c.exec(sql, {Nota});
    } catch (const std::exception& e) {
        bd::RegistrarFallo(sql, e);
    }
}

// A text value of an INSERT goes bound; numbers and dates are written as the
// program writes them (their written form is what gets stored).
QString Valor(const QVariant& v, QVariantList& Valores)
{
    // Each question mark returned here goes with one value appended to Valores, so the caller must
    // place the returned pieces in the statement in the same order as it makes the calls.
    if (v.typeId() == QMetaType::QString) {
        Valores << v;
        return QStringLiteral("?");
    }
    return ValorASQL(v);
}

bool Existe(const QString& Tabla, const QString& Clave)
{
    // A key of several columns is passed with its values joined by semicolons, so order 1200 with
    // sequence 10 is asked for as 1200;10. With no ModuloDatos the answer is false.
    return ModuloDatos && ModuloDatos->ExisteRegistroSinTabla(Tabla, Clave);
}

// The columns of a punch that the stop and manufacturing transfers need. The production transfer
// does not use it: it reads the whole MARCAJE row through FilaLeida, because it copies columns by
// name.
struct Punch {
    int Numero = 0;
    int CodigoOperario = 0;
    double Fecha = 0, Hora = 0;
    QString TipoMarcaje;
    int CodigoIncidencia = 0;
    qint64 NumeroOrden = 0;
    QString CodigoProceso, GradoAvance, UnidadInterna;
    double PiezasBuenas = 0, PiezasDefectuosas = 0;
};

std::optional<Punch> LeerPunch(db::Connection& c, int Numero)
{
    const db::Result r = c.exec(QStringLiteral("SELECT Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, CodigoIncidencia, "
                                               "NumeroOrden, CodigoProceso, GradoAvance, UnidadInterna, PiezasBuenas, "
                                               "PiezasDefectuosas FROM MARCAJE WHERE Numero = ") +
                                QString::number(Numero));
    if (r.rows.isEmpty())
        return std::nullopt;
    // The values are taken by position, so the indexes below follow the column order of the SELECT
    // above; a column added in the middle shifts all those after it. No row gives nullopt, which
    // keeps a punch that does not exist apart from one full of zeros.
    const QVariantList& f = r.rows[0];
    Punch p;
    p.Numero = int(EnteroDe(f.value(0)));
    p.CodigoOperario = int(EnteroDe(f.value(1)));
    p.Fecha = FechaDe(f.value(2));
    p.Hora = HoraDe(f.value(3));
    p.TipoMarcaje = TextoDe(f.value(4));
    p.CodigoIncidencia = int(EnteroDe(f.value(5)));
    p.NumeroOrden = EnteroDe(f.value(6));
    p.CodigoProceso = TextoDe(f.value(7));
    p.GradoAvance = TextoDe(f.value(8));
    p.UnidadInterna = TextoDe(f.value(9));
    p.PiezasBuenas = NumeroDe(f.value(10));
    p.PiezasDefectuosas = NumeroDe(f.value(11));
    return p;
}

// One row of a query, read by column name.
struct FilaLeida {
    // The whole result is kept, not just the values, because the column names are needed for the
    // lookup here and for the column copy in the production transfer. It always reads row 0, so it
    // may only be built from a result that has a row, as the fila helper makes sure.
    db::Result r;
    QVariant v(const char* campo) const { return r.value(0, QString::fromLatin1(campo)); }
};

// Marks a punch transferred; false when no row took the mark.
bool MarcarTraspasado(db::Connection& c, int Numero)
{
    // The affected row count shows whether the punch was still there. Callers take false as a
    // failure of the whole unit, so a record is not left standing beside a punch that could not be
    // marked.
    const db::Result r = c.exec(QStringLiteral("UPDATE MARCAJE SET TraspasadoProduccion = 'SI' WHERE Numero = ") +
                                QString::number(Numero));
    return r.rowsAffected != 0;
}

// Marks readings transferred by their numbers, never by a range that a
// reading arriving meanwhile could fall into.
void MarcarLecturas(db::Connection& c, const QList<int>& Numeros, const QString& Condicion = QString())
{
    // Splits the list into statements of limited length: 1200 numbers go out as 500, 500 and 200.
    // An empty list runs no statement at all. The statements belong together only through the
    // caller's unit.
    for (int i = 0; i < Numeros.size(); i += kNumerosPorSentencia) {
        QStringList lista;
        for (int k = i; k < Numeros.size() && k < i + kNumerosPorSentencia; ++k)
            lista << QString::number(Numeros[k]);
        // Condicion, when given, must bring its own WHERE, since the number list is then joined to
        // it with AND. When it is empty the list is the only condition.
        c.exec(QStringLiteral("UPDATE LECTURA SET MarcajeTraspasado = 'SI' ") +
               (Condicion.isEmpty() ? QStringLiteral(" WHERE Numero") : Condicion + QStringLiteral("  AND Numero")) +
               QStringLiteral(" IN (") + lista.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
}

// The name=value number of a parameter text; Defecto when empty or wrong.
double ParametroNumero(const QString& Parametros, const QString& Nombre, double Defecto)
{
    // Defecto covers both a name that is absent or blank and a text that is not a number, so
    // callers get a usable figure and no exception.
    const QString v = GetValorTexto(Nombre, Parametros).trimmed();
    if (v.isEmpty())
        return Defecto;
    return StrToFloatDef(v, Defecto);
}

}  // namespace

// ------------------------------------------------------------------ readings

void TMDPresencia::LecturaFilterRecord(TDataSet* DataSet, bool& Accept)
{
    // A data set without the TipoMarcaje field has all its records rejected, the same as those of
    // the other kinds.
    TField* f = DataSet ? DataSet->FindField(QStringLiteral("TipoMarcaje")) : nullptr;
    Accept = f && f->AsString() == QLatin1String("Indefinido");
}

// Works in two passes. First each operator's undefined readings within the day window become entry
// and exit punches; then the pending readings of the production, manufacturing and incident kinds
// are walked in order, whatever their date. CodigoOperario 0 means all operators in both passes.
void TMDPresencia::TraspasarMarcajes(int CodigoOperario)
{
    db::Connection& c = ConexionTablas();
    QString sql = QStringLiteral("SELECT Codigo FROM OPERARIO ");
    if (CodigoOperario != 0)
        sql += QStringLiteral("WHERE Codigo = ") + Lit(CodigoOperario);
    const db::Result operarios = c.exec(sql);

    // The first argument switches the progress window: ON opens it, OFF closes it and an empty
    // text only changes the message. The whole display is skipped when there is no ModuloDatos.
    const auto progreso = [](const QString& f, const QString& t, const QString& m) {
        if (ModuloDatos)
            ModuloDatos->MensajeProgreso(f, t, m);
    };
    progreso(QStringLiteral("ON"), QStringLiteral("Traspasando Operarios "), QStringLiteral("Iniciando..."));
    try {
        for (const QVariantList& fila : operarios.rows) {
            const int codigo = int(EnteroDe(fila.value(0)));
            const TDateTime hoy = Date();
            // Both ends are counted back from today. With DiasHorizonte 30 and DiasHorizonteHasta
            // 1, a run on 31 March covers 1 March to 30 March, both included, because the query
            // compares with >= and <=.
            const TDateTime inicio = hoy - ParametroPresenciaNumero(QStringLiteral("DiasHorizonte"));
            const TDateTime final_ = hoy - ParametroPresenciaNumero(QStringLiteral("DiasHorizonteHasta"));
            progreso(QString(), QString(),
                     QStringLiteral("Traspasando Operario ") + QString::number(codigo) + QStringLiteral(" Desde:") +
                         DateTimeToStr(inicio) + QStringLiteral(" Hasta:") + DateTimeToStr(final_));
            TraspasaLecturasOperario(codigo, inicio, final_);
        }
    } catch (...) {
        // The progress display is closed before the exception goes on; otherwise it would stay
        // open after a failed run, as the normal closing call below is not reached.
        progreso(QStringLiteral("OFF"), QString(), QString());
        throw;
    }
    progreso(QStringLiteral("OFF"), QString(), QString());

    // The pending readings in the order of LECTURA's "Clave3" index.
    QString pendientes = QStringLiteral(
        "SELECT Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, CodigoIncidencia, NumeroOrden, NumeroSecuencia, "
        "CodigoProceso, PiezasBuenas, PiezasDefectuosas, PiezasRecuperables, GradoAvance, UnidadInterna "
        "FROM LECTURA WHERE MarcajeTraspasado = 'NO'");
    if (CodigoOperario != 0)
        pendientes += QStringLiteral(" AND CodigoOperario = ") + Lit(CodigoOperario);
    // The pairing depends on this order. The search for a closing reading runs forward and stops
    // at the first reading of another operator, so each operator's readings must be together and
    // in time order. Numero settles readings of the same second.
    pendientes += QStringLiteral(" ORDER BY MarcajeTraspasado, CodigoOperario, Fecha, Hora, Numero");
    db::Result r;
    try {
        r = c.exec(pendientes);
    } catch (const db::DbError& e) {
        // As a table that cannot be opened: the kinds' transfers wait for the
        // next run.
        bd::RegistrarFallo(pendientes, e);
        return;
    }
    std::vector<LecturaLeida> lecturas;
    lecturas.reserve(size_t(r.rows.size()));
    for (const QVariantList& f : r.rows) {
        LecturaLeida l;
        l.Numero = int(EnteroDe(f.value(0)));
        l.CodigoOperario = int(EnteroDe(f.value(1)));
        l.Fecha = FechaDe(f.value(2));
        l.Hora = HoraDe(f.value(3));
        l.TipoMarcaje = TextoDe(f.value(4));
        l.CodigoIncidencia = int(EnteroDe(f.value(5)));
        l.NumeroOrden = EnteroDe(f.value(6));
        l.NumeroSecuencia = int(EnteroDe(f.value(7)));
        l.CodigoProceso = TextoDe(f.value(8));
        l.PiezasBuenas = NumeroDe(f.value(9));
        l.PiezasDefectuosas = NumeroDe(f.value(10));
        l.PiezasRecuperables = NumeroDe(f.value(11));
        l.GradoAvance = TextoDe(f.value(12));
        l.UnidadInterna = TextoDe(f.value(13));
        lecturas.push_back(std::move(l));
    }
    // The readings transferred in this run (the ends of pairs met again).
    QSet<int> temporal;
    for (size_t i = 0; i < lecturas.size(); ++i) {
        const LecturaLeida& l = lecturas[i];
        // A closing reading lies further on in the list than its opening one, so the walk meets it
        // again after the pair is written. Without this test it would be taken as the opening of a
        // new pair.
        if (temporal.contains(l.Numero))
            continue;
        // Readings of other kinds match no branch and stay pending. Among them are the undefined
        // ones the first pass did not take, such as an odd last reading or one outside the window.
        if (l.TipoMarcaje == kProduccion)
            TraspasarLecturaProduccion(lecturas, i, temporal);
        else if (l.TipoMarcaje == kFabricacion)
            TraspasarLecturaFabricacion(lecturas, i, temporal);
        else if (l.TipoMarcaje == kTipoIncidencia)
            TraspasarLecturaIncidencia(lecturas, i, temporal);
    }
}

// Treats the reading at Actual as the start of a job and looks for its end further on. With no end
// yet it returns without a note or a message, and the reading waits for a later run.
void TMDPresencia::TraspasarLecturaProduccion(const std::vector<LecturaLeida>& Lecturas, size_t Actual,
                                              QSet<int>& Temporal)
{
    db::Connection& c = Conexion();
    const LecturaLeida& l = Lecturas[Actual];
    // Sequence 0 means the reading names only an order, so ORDEN alone is checked. Any other
    // sequence must exist as an operation of that order in OORDEN.
    if (l.NumeroSecuencia == 0) {
        if (!Existe(QStringLiteral("ORDEN"), QString::number(l.NumeroOrden))) {
            AnotarLectura(c, l.Numero, QStringLiteral("No Existe La Orden"));
            return;
        }
    } else if (!Existe(QStringLiteral("OORDEN"), QString::number(l.NumeroOrden) + QLatin1Char(';') +
                                                     QString::number(l.NumeroSecuencia))) {
        AnotarLectura(c, l.Numero, QStringLiteral("No Existe la Orden/Secuencia"));
        return;
    }
    // Readings of other jobs in between are passed over, so interleaved work pairs correctly: for
    // orders 10, 20, 10, 20 the first goes with the third and the second with the fourth. Readings
    // already used in this run are skipped.
    for (size_t j = Actual + 1; j < Lecturas.size() && Lecturas[j].CodigoOperario == l.CodigoOperario; ++j) {
        const LecturaLeida& f = Lecturas[j];
        if (f.TipoMarcaje == kProduccion && f.NumeroOrden == l.NumeroOrden && f.NumeroSecuencia == l.NumeroSecuencia &&
            !Temporal.contains(f.Numero)) {
            TraspasarParLecturas(l, f, true, Temporal);
            return;
        }
    }
}

// The manufacturing twin of the production search: the first later reading of the same operator
// and order that is still free and matches in unit or process closes the pair. An opening reading
// without a match stays pending.
void TMDPresencia::TraspasarLecturaFabricacion(const std::vector<LecturaLeida>& Lecturas, size_t Actual,
                                               QSet<int>& Temporal)
{
    db::Connection& c = Conexion();
    const LecturaLeida& l = Lecturas[Actual];
    // A reading without an internal unit is checked against the order in ORDENF. One with a unit
    // is checked against UDADINT by order and unit together.
    if (l.UnidadInterna.isEmpty()) {
        if (!Existe(QStringLiteral("ORDENF"), QString::number(l.NumeroOrden))) {
            AnotarLectura(c, l.Numero, QStringLiteral("No Existe La Orden"));
            return;
        }
    } else if (!Existe(QStringLiteral("UDADINT"), QString::number(l.NumeroOrden) + QLatin1Char(';') + l.UnidadInterna)) {
        AnotarLectura(c, l.Numero, QStringLiteral("No Existe la Unidad Interna"));
        return;
    }
    for (size_t j = Actual + 1; j < Lecturas.size() && Lecturas[j].CodigoOperario == l.CodigoOperario; ++j) {
        const LecturaLeida& f = Lecturas[j];
        if (f.TipoMarcaje != kFabricacion || f.NumeroOrden != l.NumeroOrden || Temporal.contains(f.Numero))
            continue;
        // What makes two readings the same job depends on the opening one. If it names a unit, the
        // units must be equal and the process codes may differ; if it names none, the process
        // codes decide.
        const bool mismo = l.UnidadInterna.isEmpty() ? f.CodigoProceso == l.CodigoProceso
                                                     : f.UnidadInterna == l.UnidadInterna;
        if (mismo) {
            TraspasarParLecturas(l, f, false, Temporal);
            return;
        }
    }
}

// Writes the two punches of a job and marks both readings in one unit. ConSecuencia chooses the
// columns that identify the work: the sequence for production, or the unit and process for
// manufacturing. The new punches carry TraspasadoProduccion 'NO', so they still wait for their own
// transfer.
void TMDPresencia::TraspasarParLecturas(const LecturaLeida& Inicio, const LecturaLeida& Final, bool ConSecuencia,
                                        QSet<int>& Temporal)
{
    db::Connection& c = Conexion();
    // Follows the reading being written, so that the warning after a failure can name it. It is
    // declared outside the unit because the handler reads it after the lambda has ended.
    const LecturaLeida* actual = &Inicio;
    try {
        if (!EnTransaccion(c, [&] {
            for (const LecturaLeida* l : {&Inicio, &Final}) {
                actual = l;
                const bool inicio = l == &Inicio;
                QString campos = QStringLiteral("Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, NumeroOrden, ");
                QVariantList params;
                // The number is asked for again for each of the two punches. The second query runs
                // in the same transaction and sees the first insert, so the start gets, for
                // example, 42 and the end 43.
                QString valores = QString::number(SiguienteNumero(c, QStringLiteral("MARCAJE"), QStringLiteral("Numero"))) +
                                  QStringLiteral(", ") + QString::number(l->CodigoOperario) + QStringLiteral(", ") +
                                  FechaLit(l->Fecha) + QStringLiteral(", ") + FechaLit(l->Hora) + QStringLiteral(", ") +
                                  Lit(inicio ? QStringLiteral("Inicio Trabajo") : QStringLiteral("Final Trabajo")) +
                                  QStringLiteral(", ") + QString::number(l->NumeroOrden) + QStringLiteral(", ");
                if (ConSecuencia) {
                    campos += QStringLiteral("NumeroSecuencia, ");
                    valores += QString::number(l->NumeroSecuencia) + QStringLiteral(", ");
                } else {
                    campos += QStringLiteral("UnidadInterna, CodigoProceso, ");
                    valores += QStringLiteral("?, ?, ");
                    // The bound values must follow the question marks in the text: unit and
                    // process first, then GradoAvance, which is appended further down for both
                    // kinds of work.
                    params << l->UnidadInterna << l->CodigoProceso;
                }
                campos += QStringLiteral("PiezasBuenas, PiezasDefectuosas, PiezasRecuperables, NumeroLectura, GradoAvance, "
                                         "TraspasadoProduccion");
                valores += Num(l->PiezasBuenas) + QStringLiteral(", ") + Num(l->PiezasDefectuosas) + QStringLiteral(", ") +
                           Num(l->PiezasRecuperables) + QStringLiteral(", ") + QString::number(l->Numero) +
                           QStringLiteral(", ?, 'NO'");
                params << l->GradoAvance;
                c.exec(QStringLiteral("INSERT INTO MARCAJE (") + campos + QStringLiteral(") VALUES (") + valores +
                       QLatin1Char(')'), params);
            }
            // From here both readings are marked together, so a failure in this step or at the end
            // of the unit is reported under the opening reading's number.
            actual = &Inicio;
            MarcarLecturas(c, {Inicio.Numero, Final.Numero});
            }))
            throw Exception(QStringLiteral("transacción fallida"));
    } catch (const std::exception&) {
        MensajeAdvertencia(kErrorMarcaje + QString::number(actual->Numero));
        return;
    }
    // Reached only when the unit has gone through. The set has to match what the database holds,
    // because the walk in TraspasarMarcajes skips whatever is in it.
    Temporal.insert(Inicio.Numero);
    Temporal.insert(Final.Numero);
}

// An incident needs no partner: one reading gives one punch. The code must exist in INCIDENC, or
// the reading is noted and stays pending. Unlike a failed pair, a failed insert here shows no
// warning and only goes to the log.
void TMDPresencia::TraspasarLecturaIncidencia(const std::vector<LecturaLeida>& Lecturas, size_t Actual,
                                              QSet<int>& Temporal)
{
    db::Connection& c = Conexion();
    const LecturaLeida& l = Lecturas[Actual];
    if (!Existe(QStringLiteral("INCIDENC"), QString::number(l.CodigoIncidencia))) {
        AnotarLectura(c, l.Numero, QStringLiteral("Incidencia Inexistente"));
        return;
    }
    // A punch that cannot be written leaves its reading pending, as it was.
    try {
        if (!EnTransaccion(c, [&] {
            c.exec(QStringLiteral("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, CodigoIncidencia, "
                                  "NumeroLectura, TraspasadoProduccion) VALUES (") +
                   QString::number(SiguienteNumero(c, QStringLiteral("MARCAJE"), QStringLiteral("Numero"))) +
                   QStringLiteral(", ") + QString::number(l.CodigoOperario) + QStringLiteral(", ") + FechaLit(l.Fecha) +
                   QStringLiteral(", ") + FechaLit(l.Hora) + QStringLiteral(", 'Incidencia', ") +
                   QString::number(l.CodigoIncidencia) + QStringLiteral(", ") + QString::number(l.Numero) +
                   QStringLiteral(", 'NO')"));
            MarcarLecturas(c, {l.Numero});
            }))
            return;
    } catch (const std::exception& e) {
        bd::RegistrarFallo(QStringLiteral("INSERT INTO MARCAJE ... 'Incidencia' (lectura ") + QString::number(l.Numero) +
                               QLatin1Char(')'),
                           e);
        return;
    }
    // Follows the early returns above, so a reading whose punch was not written is not counted as
    // transferred.
    Temporal.insert(l.Numero);
}

// Pairs the operator's undefined readings purely by position in time order: first with second as
// entry and exit, third with fourth, and so on. All the pairs go in one unit, so a failure on the
// last one also undoes the first.
void TMDPresencia::TraspasaLecturasOperario(int CodigoOperario, TDateTime DesdeFecha, TDateTime HastaFecha)
{
    db::Connection& c = ConexionTablas();
    const QString codigo = Lit(CodigoOperario);
    const QString desde = ValorASQL(VarFromDateTime(DesdeFecha));
    const QString hasta = ValorASQL(VarFromDateTime(HastaFecha));
    const QString lecturas = QStringLiteral("SELECT Numero, Fecha, Hora FROM LECTURA WHERE CodigoOperario = ") + codigo +
                             QStringLiteral("  AND MarcajeTraspasado = ") + Lit(QStringLiteral("NO")) +
                             QStringLiteral("  AND TipoMarcaje = ") + Lit(QStringLiteral("Indefinido")) +
                             QStringLiteral("  AND Fecha >= ") + desde + QStringLiteral("  AND Fecha <= ") + hasta +
                             QStringLiteral(" ORDER BY CodigoOperario, Fecha, Hora, Numero ");
    db::Result r;
    try {
        r = c.exec(lecturas);
    } catch (const db::DbError& e) {
        // As a table that cannot be opened: the operator's readings wait.
        bd::RegistrarFallo(lecturas, e);
        return;
    }
    // An odd reading waits for the one that closes its pair.
    const int pares = int(r.rows.size()) / 2 * 2;
    // Five readings give pares 4 and the fifth one's number is kept here; four readings give 0.
    // The integer division is what drops the odd one. A single reading leaves pares at 0 and the
    // method ends without opening a unit.
    const int retenida = pares < r.rows.size() ? int(EnteroDe(r.rows.last().value(0))) : 0;
    if (pares == 0)
        return;

    // It stays alive until the method returns, so it spans all the schedule calculations in the
    // loop below.
    CacheCalculo cache(*this);
    int lecturaActual = 0;
    try {
        if (!EnTransaccion(c, [&] {
            // Asked once and then counted up in memory, which saves a query for each punch. With
            // 41 as the highest number, two pairs get 42 to 45. This holds only while nothing else
            // in this unit inserts into MARCAJE.
            int numero = SiguienteNumero(c, QStringLiteral("MARCAJE"), QStringLiteral("Numero"));
            QList<int> numeros;
            numeros.reserve(pares);
            for (int i = 0; i < pares; i += 2) {
                const QVariantList& e = r.rows[i];
                const QVariantList& s = r.rows[i + 1];
                const double fechaEntrada = FechaDe(e.value(1));
                const double horaEntrada = HoraDe(e.value(2));
                const double horaSalida = HoraDe(s.value(2));
                // One schedule is worked out for the pair, from the entry's day and both times of
                // day, and is written on both punches so that entry and exit agree.
                const int horario = CalculaNumeroHorario(CodigoOperario, TDateTime(fechaEntrada), TDateTime(horaEntrada),
                                                         TDateTime(horaSalida));
                for (const QVariantList* f : {&e, &s}) {
                    // Set before the insert, so that a failure is reported under the reading that
                    // caused it.
                    lecturaActual = int(EnteroDe(f->value(0)));
                    c.exec(QStringLiteral("INSERT INTO MARCAJE (Numero, CodigoOperario, Fecha, Hora, TipoMarcaje, "
                                          "NumeroHorario, NumeroLectura, TraspasadoProduccion) VALUES (") +
                           QString::number(numero++) + QStringLiteral(", ") + QString::number(CodigoOperario) +
                           QStringLiteral(", ") + FechaLit(FechaDe(f->value(1))) + QStringLiteral(", ") +
                           FechaLit(HoraDe(f->value(2))) + QStringLiteral(", ") +
                           Lit(f == &e ? QStringLiteral("Entrada") : QStringLiteral("Salida")) + QStringLiteral(", ") +
                           QString::number(horario) + QStringLiteral(", ") + QString::number(lecturaActual) +
                           QStringLiteral(", 'NO')"));
                    numeros << lecturaActual;
                }
            }
            // Marking concerns all the readings at once, so no single one can be named; the
            // warning shows number 0 if this step fails.
            lecturaActual = 0;
            // The conditions repeat the selection on top of the number list. A reading whose kind
            // or date was changed since it was read is therefore left unmarked by this statement,
            // and the held back reading is shut out by its number too.
            MarcarLecturas(c, numeros,
                           QStringLiteral(" WHERE Numero <> ") + QString::number(retenida) +
                               QStringLiteral("  AND CodigoOperario = ") + codigo + QStringLiteral("  AND Fecha >= ") + desde +
                               QStringLiteral("  AND Fecha <= ") + hasta + QStringLiteral("  AND TipoMarcaje = ") +
                               Lit(QStringLiteral("Indefinido")));
            }))
            throw Exception(QStringLiteral("transacción fallida"));
    } catch (const std::exception&) {
        // Nothing of the operator's presence transfer stays: its readings
        // wait for the next run.
        MensajeAdvertencia(kErrorMarcaje + QString::number(lecturaActual));
    }
}

// ------------------------------------------------------------------ punches

void TMDPresencia::TraspasarMarcajeAProduccion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros)
{
    // The extended transfer has the first say. When it returns true the punches count as dealt
    // with and none of the code below runs.
    if (TraspasarMarcajeAProduccionExtendido(NumeroMarcajeInicio, NumeroMarcajeFinal, Parametros))
        return;
    if (!MDProduccion)
        throw EAbort(kParteNoRegistrado + QStringLiteral("el módulo de producción no está creado"));
    db::Connection& c = ConexionTablas();
    // Runs a query and keeps its first row, or gives nullopt when there is none. The result is
    // moved into the FilaLeida, so the row stays valid after the helper returns.
    const auto fila = [&](const QString& sql, const QVariantList& params = {}) -> std::optional<FilaLeida> {
        db::Result r = c.exec(sql, params);
        if (r.rows.isEmpty())
            return std::nullopt;
        return FilaLeida{std::move(r)};
    };
    const auto marcaje = [&](int numero) { return fila(QStringLiteral("SELECT * FROM MARCAJE WHERE Numero = ") + QString::number(numero)); };
    const auto operacion = [&](const FilaLeida& m) {
        return fila(QStringLiteral("SELECT * FROM OORDEN WHERE NumeroOrden = ") +
                    QString::number(EnteroDe(m.v("NumeroOrden"))) + QStringLiteral(" AND NumeroSecuencia = ") +
                    QString::number(EnteroDe(m.v("NumeroSecuencia"))));
    };

    int numeroInicio = NumeroMarcajeInicio;
    // The same number twice stands for an operation being started: a default part is generated
    // whose start and end are the same instant. If the punch or its operation is not found,
    // control goes on to the ordinary path with that punch as both ends.
    if (NumeroMarcajeInicio == NumeroMarcajeFinal) {
        if (const auto m = marcaje(NumeroMarcajeInicio)) {
            if (operacion(*m)) {
                MDProduccion->GenerarPartePorDefecto(
                    int(EnteroDe(m->v("CodigoOperario"))), int(EnteroDe(m->v("NumeroOrden"))),
                    int(EnteroDe(m->v("NumeroSecuencia"))), TDateTime(FechaDe(m->v("Fecha"))),
                    TDateTime(HoraDe(m->v("Hora"))), TDateTime(FechaDe(m->v("Fecha"))),
                    TDateTime(HoraDe(m->v("Hora"))), QStringLiteral("Iniciar Operacion"));
                return;
            }
        }
    }
    // Start number 0 with a closing punch means there is no start to measure from. The times then
    // come from Parametros, the part takes the closing punch's instant as its start, and the punch
    // is deleted at the end instead of marked.
    const bool soloFinal = numeroInicio == 0 && NumeroMarcajeFinal != 0;
    std::optional<FilaLeida> inicio;
    if (!soloFinal) {
        inicio = marcaje(numeroInicio);
        if (!inicio)
            return;
    }
    const std::optional<FilaLeida> final_ = marcaje(NumeroMarcajeFinal);
    if (!final_)
        return;
    const int operario = int(EnteroDe(final_->v("CodigoOperario")));
    const std::optional<FilaLeida> filaOperario =
        fila(QStringLiteral("SELECT * FROM OPERARIO WHERE Codigo = ") + QString::number(operario));
    if (!filaOperario)
        return;

    try {
        // The parts are worked out first, reading only; their postings'
        // questions are asked before the unit that writes them opens.
        double tiempo = 0, tiempoPreparacion = 0;
        if (soloFinal) {
            tiempo = ParametroNumero(Parametros, QStringLiteral("Tiempo"), 0);
            tiempoPreparacion = ParametroNumero(Parametros, QStringLiteral("TiempoPreparacion"), 0);
        } else {
            tiempo = CalculaTiempoSegunCalendario(operario, TDateTime(FechaDe(inicio->v("Fecha"))),
                                                  TDateTime(HoraDe(inicio->v("Hora"))),
                                                  TDateTime(FechaDe(final_->v("Fecha"))),
                                                  TDateTime(HoraDe(final_->v("Hora"))));
        }
        tiempo = RedondearDecimales(tiempo, 2);
        const std::optional<FilaLeida> op = operacion(*final_);
        // Only the column list of this result is used, to learn which columns PARTE has; no row of
        // it is ever read.
        const db::Result partes = c.exec(QStringLiteral("SELECT * FROM PARTE WHERE CodigoOperario = -1"));

        // The part lines: the main part, then one per declared defect.
        const std::optional<QList<DefectoDeclarado>> defectos =
            DefectosDeclarados(TextoDe(final_->v("Observaciones")));
        const QList<ParteMarcaje> lineas = PartesMarcaje(NumeroDe(final_->v("PiezasBuenas")),
                                                         NumeroDe(final_->v("PiezasDefectuosas")), defectos, tiempo);

        // The process on the punch wins over that of the operation. With neither, the code is
        // empty, and the PROCESO lookup below decides whether Tarifa is set from it.
        const QString proceso = !TextoDe(final_->v("CodigoProceso")).isEmpty() ? TextoDe(final_->v("CodigoProceso"))
                                : op ? TextoDe(op->v("CodigoProceso"))
                                     : QString();
        const std::optional<FilaLeida> filaProceso =
            fila(QStringLiteral("SELECT * FROM PROCESO WHERE Codigo = ?"), {proceso});
        // Pieces count on the part unless one of the operation's control ranges has
        // PiezasContables 'SI', in which case the part gets 'NO'. The first such range settles it
        // and ends the search.
        QString piezasContables = QStringLiteral("SI");
        if (op) {
            const db::Result gama = c.exec(
                QStringLiteral("SELECT CodigoGama FROM OORDEN   WHERE NumeroOrden = ") +
                QString::number(EnteroDe(final_->v("NumeroOrden"))) + QStringLiteral("    AND NumeroSecuencia = ") +
                QString::number(EnteroDe(final_->v("NumeroSecuencia"))));
            const QString codigos = gama.rows.isEmpty() ? QString() : TextoDe(gama.rows[0].value(0));
            static const QRegularExpression separadores(QStringLiteral("[ \\r\\n]+"));
            // CodigoGama can hold several codes parted by spaces or line breaks, so a text such as
            // A1 B2 followed by C3 on a new line gives three lookups. Empty pieces from doubled
            // separators are dropped.
            for (const QString& codigo : codigos.split(separadores, Qt::SkipEmptyParts)) {
                const db::Result g = c.exec(QStringLiteral("SELECT PiezasContables FROM GCNTROL WHERE Codigo = ?"), {codigo});
                if (!g.rows.isEmpty() && TextoDe(g.rows[0].value(0)) == QLatin1String("SI")) {
                    piezasContables = QStringLiteral("NO");
                    break;
                }
            }
        }
        const bool tiempoOperarioAuto =
            MDProduccion->ParametroTexto(QStringLiteral("AsignarTiempoOperarioAuto")) == QLatin1String("SI");
        const double fechaInicio = FechaDe((soloFinal ? final_ : inicio)->v("Fecha"));
        const double horaInicio = HoraDe((soloFinal ? final_ : inicio)->v("Hora"));

        // Each part's columns as PARTE declares them, with their values.
        using Valores = QList<QPair<QString, QVariant>>;
        QList<Valores> filas;
        for (int i = 0; i < lineas.size(); ++i) {
            const ParteMarcaje& l = lineas[i];
            Valores valores;
            // Sets a column once: a name already in the list has its value replaced, whatever its
            // case, and a new one is appended. This lets the copied values be overridden below
            // without naming a column twice in the INSERT.
            const auto pon = [&](const QString& campo, const QVariant& v) {
                for (auto& p : valores)
                    if (p.first.compare(campo, Qt::CaseInsensitive) == 0) {
                        p.second = v;
                        return;
                    }
                valores.append({campo, v});
            };
            // Every column that MARCAJE and PARTE share by name is copied first, so the explicit
            // values must come after this loop to prevail. A new column with the same name in both
            // tables is carried over with no change here.
            for (const db::Column& col : partes.columns) {
                const int k = final_->r.columnIndex(col.name);
                if (k >= 0)
                    valores.append({col.name, final_->r.rows[0].value(k)});
            }
            pon(QStringLiteral("CodigoOperario"), operario);
            pon(QStringLiteral("CodigoProceso"), proceso);
            if (filaProceso)
                pon(QStringLiteral("Tarifa"), NumeroDe(filaProceso->v("TarifaCTS")));
            pon(QStringLiteral("TarifaOperario"), NumeroDe(filaOperario->v("TarifaHoraria")));
            pon(QStringLiteral("GradoAvance"), final_->v("GradoAvance"));
            pon(QStringLiteral("Fecha"), VarFromDateTime(TDateTime(fechaInicio)));
            pon(QStringLiteral("FechaFinal"), VarFromDateTime(TDateTime(FechaDe(final_->v("Fecha")))));
            pon(QStringLiteral("HoraFinal"), VarFromDateTime(TDateTime(HoraDe(final_->v("Hora")))));
            if (EnteroDe(final_->v("NumeroOrden")) != 0) {
                pon(QStringLiteral("NumeroOrden"), EnteroDe(final_->v("NumeroOrden")));
                pon(QStringLiteral("NumeroSecuencia"), EnteroDe(final_->v("NumeroSecuencia")));
            }
            // The main part has no defect type and takes the good, defective and recoverable
            // quantities. Each declared defect makes a further part, where only its own defective
            // quantity and its type are set.
            if (!l.TipoDefectuosas) {
                pon(QStringLiteral("CodigoIncidencia"), final_->v("CodigoIncidencia"));
                pon(QStringLiteral("CantidadTerminada"), l.Terminada);
                pon(QStringLiteral("CantidadDefectuosas"), l.Defectuosas);
                pon(QStringLiteral("CantidadRecuperable"), NumeroDe(final_->v("PiezasRecuperables")));
            } else {
                pon(QStringLiteral("CantidadDefectuosas"), l.Defectuosas);
                pon(QStringLiteral("CodigoTipoDefectuosas"), *l.TipoDefectuosas);
            }
            pon(QStringLiteral("PiezasContables"), piezasContables);
            if (op) {
                pon(QStringLiteral("CodigoComponente"), op->v("CodigoComponente"));
                pon(QStringLiteral("NumeroOperacion"), op->v("NumeroOperacion"));
            }
            // A punch that ends a preparation books the measured time as preparation. Any other
            // punch books the line's own time as execution, with the preparation time from
            // Parametros, which is 0 unless only a closing punch was given.
            if (TextoDe(final_->v("TipoMarcaje")) == QLatin1String("Final Preparacion")) {
                pon(QStringLiteral("TiempoPreparacion"), tiempo);
            } else {
                pon(QStringLiteral("TiempoPreparacion"), tiempoPreparacion);
                pon(QStringLiteral("TiempoEjecucion"), l.Tiempo);
            }
            if (tiempoOperarioAuto) {
                const db::Result tarifa = c.exec(QStringLiteral("SELECT TarifaHoraria FROM OPERARIO   WHERE Codigo = ") +
                                                 QString::number(operario));
                // Replaces the TarifaOperario set earlier with the rate read afresh and converted
                // from its text; no row or a null rate gives 0.
                pon(QStringLiteral("TarifaOperario"),
                    tarifa.rows.isEmpty() || tarifa.rows[0].value(0).isNull()
                        ? 0.0
                        : TextoANumeroPuntoDecimal(tarifa.rows[0].value(0).toString(), QStringLiteral("PuntoDecimal")));
                pon(QStringLiteral("TiempoOperario"), l.Tiempo);
            }
            // When the notes yielded declared defects, those are now parts of their own, so the
            // copied text is blanked. Other notes stay on the part as they came from the punch.
            if (defectos)
                pon(QStringLiteral("Observaciones"), QString());
            // Posting finds the part by its key: a part without a number is 0.
            bool conNumero = false;
            for (const auto& p : valores)
                if (p.first.compare(QLatin1String("NumeroParte"), Qt::CaseInsensitive) == 0 && !p.second.isNull())
                    conNumero = true;
            if (!conNumero)
                pon(QStringLiteral("NumeroParte"), 0);
            filas << valores;
        }
        // Gives the part number that the posting needs as part of the key. It reads the same list
        // the INSERT is built from, so both use the same number.
        const auto numeroDe = [](const Valores& valores) {
            for (const auto& p : valores)
                if (p.first.compare(QLatin1String("NumeroParte"), Qt::CaseInsensitive) == 0)
                    return int(EnteroDe(p.second));
            return 0;
        };
        // The postings' questions, asked ahead where no caller's unit runs
        // (inside one, they go up to it).
        TRespuestas respuestas;
        for (int i = 0; i < filas.size() && !c.transactionRunning(); ++i) {
            TDatosParteProduccion parte;
            parte.CodigoOperario = operario;
            parte.Fecha = TDateTime(fechaInicio);
            // The parts of one punch share operator and date, so each starts one second after the
            // one before: with a start at 08:00:00, three parts get 08:00:00, 08:00:01 and
            // 08:00:02. The unit below uses the same formula.
            parte.Hora = TDateTime(HoraRedondeada(horaInicio + i / kSegundosDia));
            parte.NumeroParte = numeroDe(filas[i]);
            parte.NumeroOrden = int(EnteroDe(final_->v("NumeroOrden")));
            parte.NumeroSecuencia = int(EnteroDe(final_->v("NumeroSecuencia")));
            parte.CodigoProceso = proceso;
            parte.CantidadTerminada = lineas[i].Terminada;
            parte.CantidadDefectuosas = lineas[i].Defectuosas;
            parte.PiezasContables = piezasContables;
            parte.GradoAvance = TextoDe(final_->v("GradoAvance"));
            MDProduccion->PrepararParte(parte);
        }

        // Inserting the parts, posting them and clearing or marking the punches form one unit.
        // Failures inside leave as exceptions, so that no part remains beside punches that still
        // look pending.
        if (!EnTransaccion(c, [&] {
            for (int i = 0; i < filas.size(); ++i) {
                // Works on a copy because the hour is changed below; filas keeps the rows as they
                // were calculated.
                Valores valores = filas[i];
                double hora = HoraRedondeada(horaInicio + i / kSegundosDia);
                // A taken key (operator, date, time, number) is tried once
                // more a second later.
                for (int intento = 1;; ++intento) {
                    QStringList campos, literales;
                    QVariantList params;
                    for (auto& p : valores) {
                        // The copy from MARCAJE may already have brought an Hora, that of the
                        // closing punch. It is replaced with the part's start on each try, or
                        // added below when the list has none, so the key always holds the time
                        // being tried.
                        if (p.first.compare(QLatin1String("Hora"), Qt::CaseInsensitive) == 0)
                            p.second = VarFromDateTime(TDateTime(hora));
                    }
                    bool conHora = false;
                    for (const auto& p : std::as_const(valores))
                        conHora = conHora || p.first.compare(QLatin1String("Hora"), Qt::CaseInsensitive) == 0;
                    if (!conHora)
                        valores.append({QStringLiteral("Hora"), VarFromDateTime(TDateTime(hora))});
                    for (const auto& p : std::as_const(valores)) {
                        campos << p.first;
                        literales << Valor(p.second, params);
                    }
                    try {
                        // This inner unit is a savepoint inside the outer one. A refused insert is
                        // undone alone, and the outer transaction can go on with the second try.
                        EnTransaccion(c, [&] {
                            c.exec(QStringLiteral("INSERT INTO PARTE (") + campos.join(QStringLiteral(", ")) +
                                       QStringLiteral(") VALUES (") + literales.join(QStringLiteral(", ")) +
                                       QLatin1Char(')'),
                                   params);
                        });
                        break;
                    } catch (const db::DbError& e) {
                        // If 08:00:00 is taken the part goes in at 08:00:01. If that is taken too,
                        // the duplicate falls through to the abort below. Other errors get no
                        // second try.
                        if (intento == 1 && e.kind() == db::DbError::DuplicateKey) {
                            hora = HoraRedondeada(hora + 1 / kSegundosDia);
                            continue;
                        }
                        // A lock conflict passes through the unit as the database error it is,
                        // instead of being turned into an abort at this point.
                        if (e.kind() == db::DbError::LockConflict)
                            throw;
                        throw EAbort(kParteNoRegistrado + e.Message);
                    }
                }
                // The part is found by the key just inserted, so the hour passed must be the one
                // that was accepted, including the extra second of a retry.
                if (!MDProduccion->ActualizarParte(operario, TDateTime(fechaInicio), TDateTime(hora), numeroDe(valores)))
                    throw EAbort(kParteNoRegistrado + QStringLiteral("el parte no ha podido actualizarse"));
            }

            // A lone closing punch is removed once its part exists, while a pair is kept and both
            // punches are marked. In both cases a statement that touches no row makes the whole
            // unit fail.
            if (soloFinal) {
                if (c.exec(QStringLiteral("DELETE FROM MARCAJE WHERE Numero = ") + QString::number(NumeroMarcajeFinal))
                        .rowsAffected == 0)
                    throw EAbort(kParteNoRegistrado + kNoEliminado);
            } else if (!MarcarTraspasado(c, NumeroMarcajeFinal) || !MarcarTraspasado(c, numeroInicio)) {
                throw EAbort(kParteNoRegistrado + kNoActualizado);
            }
            }))
            throw EAbort(kParteNoRegistrado + kNoActualizado);
    } catch (const EAbort& e) {
        // Messages built above already carry the prefix and go on untouched. Others, such as an
        // abort raised during the posting, get it here, so callers receive an EAbort that opens
        // the same way and never has the prefix doubled.
        if (e.Message.startsWith(kParteNoRegistrado))
            throw;
        throw EAbort(kParteNoRegistrado + e.Message);
    } catch (const Exception& e) {
        throw EAbort(kParteNoRegistrado + e.Message);
    } catch (const std::exception& e) {
        throw EAbort(kParteNoRegistrado + QString::fromUtf8(e.what()));
    }
}

// Turns a stop, given by its start and final punch, into one row of BONO and marks both punches.
// If either punch does not exist it returns without a message; a failure while writing ends in a
// warning and not in an exception.
void TMDPresencia::TraspasarMarcajeAPrimas(int NumeroMarcajeInicio, int NumeroMarcajeFinal)
{
    db::Connection& c = ConexionTablas();
    std::optional<Punch> inicio, final_;
    try {
        inicio = LeerPunch(c, NumeroMarcajeInicio);
        if (!inicio)
            return;
        final_ = LeerPunch(c, NumeroMarcajeFinal);
        if (!final_)
            return;
    } catch (const db::DbError& e) {
        // As a table that cannot be opened: nothing is written, no message.
        bd::RegistrarFallo(QStringLiteral("SELECT ... FROM MARCAJE WHERE Numero = ") + QString::number(NumeroMarcajeInicio) +
                               QStringLiteral(", ") + QString::number(NumeroMarcajeFinal),
                           e);
        return;
    }
    // Every failure is told once the transaction is over.
    QString aviso;
    try {
        const bool hecho = EnTransaccion(c, [&]() -> bool {
            aviso.clear();
            try {
                // Both activity values stay 0 when the parameter row with IdRegistro 1 does not
                // exist, and the bono is still written.
                double actImputable = 0, actNoImputable = 0;
                const db::Result p = c.exec(QStringLiteral(
                    "SELECT ActANoControl, ActParadaImputable, ActParadaNoImputable FROM PARAPRIM WHERE IdRegistro = 1"));
                if (!p.rows.isEmpty()) {
                    actImputable = NumeroDe(p.rows[0].value(1));
                    actNoImputable = NumeroDe(p.rows[0].value(2));
                }
                const int numero = SiguienteNumeroBono(c);
                const db::Result inc = c.exec(QStringLiteral("SELECT Codigo, Imputable FROM INCIDENC WHERE Codigo = ") +
                                              Lit(final_->CodigoIncidencia));
                // A stop is not imputable only when its incident exists and its Imputable is
                // something other than 'SI'. An incident code with no row in INCIDENC therefore
                // counts as imputable. The choice decides both TipoTrabajo and the activity value
                // written.
                const bool noImputable = !inc.rows.isEmpty() && TextoDe(inc.rows[0].value(1)) != QLatin1String("SI");
                // The time follows the operator's calendar between the two punches and is rounded
                // to two decimals before it is stored. Operator and incident are both taken from
                // the final punch.
                const double tiempo = RedondearDecimales(
                    CalculaTiempoSegunCalendario(final_->CodigoOperario, TDateTime(inicio->Fecha), TDateTime(inicio->Hora),
                                                 TDateTime(final_->Fecha), TDateTime(final_->Hora)),
                    2);
                c.exec(QStringLiteral("INSERT INTO BONO (NumeroBono, CodigoOperario, Fecha, Hora, FechaFinal, HoraFinal, "
                                      "TipoTrabajo, Actividad, Tiempo) VALUES (") +
                       QString::number(numero) + QStringLiteral(", ") + QString::number(final_->CodigoOperario) +
                       QStringLiteral(", ") + FechaLit(inicio->Fecha) + QStringLiteral(", ") + FechaLit(inicio->Hora) +
                       QStringLiteral(", ") + FechaLit(final_->Fecha) + QStringLiteral(", ") + FechaLit(final_->Hora) +
                       QStringLiteral(", ") +
                       Lit(noImputable ? QStringLiteral("Parada No Imputable") : QStringLiteral("Parada Imputable")) +
                       QStringLiteral(", ") + Num(noImputable ? actNoImputable : actImputable) + QStringLiteral(", ") +
                       Num(tiempo) + QLatin1Char(')'));
            } catch (const std::exception&) {
                // The stop is not lost: its punches stay untransferred.
                aviso = QStringLiteral("¡No ha sido posible grabar el bono!");
                return false;
            }
            aviso = kNoActualizado;  // also what a refused commit tells
            try {
                // If the final punch cannot be marked the start is not tried. Either failure makes
                // the unit return false, with the text set above as the warning.
                return MarcarTraspasado(c, final_->Numero) && MarcarTraspasado(c, inicio->Numero);
            } catch (const std::exception&) {
                return false;
            }
        });
        if (!hecho)
            MensajeAdvertencia(aviso);
    } catch (const db::DbError&) {
        // An empty text means that the unit failed before any step had set one, so the general
        // message about the bono is used.
        MensajeAdvertencia(aviso.isEmpty() ? QStringLiteral("¡No ha sido posible grabar el bono!") : aviso);
    }
}

// Makes one manufacturing part in PARTEF from a pair of punches, or from a closing punch alone
// when the start number is 0. The reads that may end it quietly come first; after them, a failure
// in the writing is told as a warning.
void TMDPresencia::TraspasarMarcajeAFabricacion(int NumeroMarcajeInicio, int NumeroMarcajeFinal, const QString& Parametros)
{
    db::Connection& c = ConexionTablas();
    const bool soloFinal = NumeroMarcajeInicio == 0 && NumeroMarcajeFinal != 0;
    std::optional<Punch> inicio, final_;
    double tarifaHoraria = 0;
    try {
        if (!soloFinal) {
            inicio = LeerPunch(c, NumeroMarcajeInicio);
            if (!inicio)
                return;
        }
        final_ = LeerPunch(c, NumeroMarcajeFinal);
        if (!final_)
            return;
        const db::Result op = c.exec(QStringLiteral("SELECT Codigo,TarifaHoraria FROM OPERARIO WHERE Codigo = ") +
                                     Lit(final_->CodigoOperario));
        if (op.rows.isEmpty())
            return;
        const QVariant t = op.rows[0].value(1);
        bool ok = false;
        // A null rate leaves ok at false, and so does a value that cannot be converted; both end
        // as 0 in the test below.
        tarifaHoraria = t.isNull() ? 0 : t.toDouble(&ok);
        if (!ok)
            tarifaHoraria = 0;
    } catch (const db::DbError& e) {
        // As a table that cannot be opened: nothing is written, no message.
        bd::RegistrarFallo(QStringLiteral("SELECT ... FROM MARCAJE, OPERARIO (marcajes ") +
                               QString::number(NumeroMarcajeInicio) + QStringLiteral(", ") +
                               QString::number(NumeroMarcajeFinal) + QLatin1Char(')'),
                           e);
        return;
    }

    // Every failure is told once the transaction is over.
    QString aviso;
    try {
        const bool hecho = EnTransaccion(c, [&]() -> bool {
            aviso.clear();
            QString campos, valores;
            QVariantList params;
            double horaInicio = 0;
            // Adds a column and its value in one step, so the two lists cannot get out of line.
            // The texto helper below builds on it for bound values, and the order of its calls is
            // the order of the parameters.
            const auto campo = [&](const char* nombre, const QString& valor) {
                campos += (campos.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(nombre);
                valores += (valores.isEmpty() ? QString() : QStringLiteral(", ")) + valor;
            };
            const auto texto = [&](const char* nombre, const QString& valor) {
                campo(nombre, QStringLiteral("?"));
                params << valor;
            };
            try {
                const double factor = ParametroNumero(Parametros, QStringLiteral("FactorTiempo"), 1);
                // The factor applies to the measured time and to the given one alike, before
                // rounding: 2.5 with FactorTiempo 0.5 gives 1.25. Without the parameter the factor
                // is 1.
                double tiempo = soloFinal ? ParametroNumero(Parametros, QStringLiteral("Tiempo"), 0)
                                          : CalculaTiempoSegunCalendario(final_->CodigoOperario, TDateTime(inicio->Fecha),
                                                                         TDateTime(inicio->Hora), TDateTime(final_->Fecha),
                                                                         TDateTime(final_->Hora));
                tiempo = RedondearDecimales(tiempo * factor, 2);

                bool hayUnidad = false;
                QString operacionUnidad, procesoUnidad;
                double tarifaUnidad = 0;
                const db::Result u = c.exec(QStringLiteral("SELECT CodigoOperacion, CodigoProceso, Tarifa FROM UDADINT "
                                                           "WHERE NumeroOrden = ") +
                                                QString::number(final_->NumeroOrden) + QStringLiteral(" AND Unidad = ?"),
                                            {final_->UnidadInterna});
                if (!u.rows.isEmpty()) {
                    hayUnidad = true;
                    operacionUnidad = TextoDe(u.rows[0].value(0));
                    procesoUnidad = TextoDe(u.rows[0].value(1));
                    tarifaUnidad = NumeroDe(u.rows[0].value(2));
                }
                // The process on the punch comes first, then that of the unit's row in UDADINT,
                // and otherwise it is empty. The PROCESO rate below is looked up with this result.
                const QString proceso = !final_->CodigoProceso.isEmpty() ? final_->CodigoProceso
                                        : hayUnidad                      ? procesoUnidad
                                                                         : QString();
                // A punch that names a unit is charged at the unit's rate alone, or 0 when that
                // unit has no row. Without a unit the process rate and the operator's hourly rate
                // are added: 20 and 15 give 35.
                double tarifa = 0;
                if (!final_->UnidadInterna.isEmpty()) {
                    if (hayUnidad)
                        tarifa = tarifaUnidad;
                } else {
                    const db::Result pr =
                        c.exec(QStringLiteral("SELECT TarifaCTS FROM PROCESO WHERE Codigo = ?"), {proceso});
                    if (!pr.rows.isEmpty())
                        tarifa = NumeroDe(pr.rows[0].value(0));
                    tarifa += tarifaHoraria;
                }
                // The part begins at the start punch, or at the closing punch itself when that is
                // the only one. Its hour is kept apart from the column lists because the insert
                // loop may have to change it.
                const Punch& origen = soloFinal ? *final_ : *inicio;
                horaInicio = origen.Hora;
                campo("CodigoOperario", QString::number(final_->CodigoOperario));
                if (hayUnidad)
                    texto("CodigoOperacion", operacionUnidad);
                texto("CodigoProceso", proceso);
                campo("Tarifa", Num(tarifa));
                texto("GradoAvance", final_->GradoAvance);
                campo("Fecha", FechaLit(origen.Fecha));
                campo("FechaFinal", FechaLit(final_->Fecha));
                campo("HoraFinal", FechaLit(final_->Hora));
                if (final_->NumeroOrden != 0) {
                    campo("NumeroOrden", QString::number(final_->NumeroOrden));
                    if (!final_->UnidadInterna.isEmpty())
                        texto("Unidad", final_->UnidadInterna);
                }
                campo("CantidadRealizada", Num(final_->PiezasBuenas));
                campo("CantidadDefectuosas", Num(final_->PiezasDefectuosas));
                campo("CodigoIncidencia", QString::number(final_->CodigoIncidencia));
                campo("Tiempo", Num(tiempo));
                // Uses the rounded time, so the amount agrees with the Tiempo stored beside it:
                // 1.25 at a rate of 35 gives 43.75 before the currency rounding.
                campo("Importe", Num(RedondearMonedaBase(tiempo * tarifa)));
            } catch (const std::exception& e) {
                aviso = kParteNoRegistrado + QString::fromUtf8(e.what());
                return false;
            }
            // A taken start instant moves the part 1, then 2 more, ... seconds on.
            QString error;
            bool grabado = false;
            double hora = horaInicio;
            // The shifts add up: from 08:00:00 the tries go to 08:00:01, 08:00:03, 08:00:06 and so
            // on, with at most 100 inserts. Only Hora differs between them, which is why it is the
            // last column and is written here. If all are refused, the warning carries the last
            // error.
            for (int intento = 1; intento <= 100 && !grabado; ++intento) {
                try {
                    c.exec(QStringLiteral("INSERT INTO PARTEF (") + campos + QStringLiteral(", Hora) VALUES (") + valores +
                           QStringLiteral(", ") + FechaLit(hora) + QLatin1Char(')'),
                           params);
                    grabado = true;
                } catch (const db::DbError& e) {
                    error = e.Message;
                    hora += intento / kSegundosDia;
                }
            }
            if (!grabado) {
                aviso = kParteNoRegistrado + error;
                return false;
            }
            // One text serves three cases: no row touched, an error in the statement, and a
            // refused commit. It speaks of deleting for a lone closing punch and of updating for a
            // pair.
            const QString fallo = soloFinal ? kNoEliminado : kNoActualizado;
            try {
                if (soloFinal) {
                    const db::Result d = c.exec(QStringLiteral("DELETE FROM MARCAJE WHERE Numero = ") +
                                                QString::number(final_->Numero));
                    if (d.rowsAffected == 0)
                        throw Exception(fallo);
                } else if (!MarcarTraspasado(c, final_->Numero) || !MarcarTraspasado(c, inicio->Numero)) {
                    throw Exception(fallo);
                }
            } catch (const std::exception&) {
                aviso = fallo;
                return false;
            }
            aviso = fallo;  // only a refused commit leaves it
            return true;
        });
        if (!hecho)
            MensajeAdvertencia(aviso);
    } catch (const db::DbError& e) {
        // The text set inside the unit is preferred, as it names the step that failed; the
        // database message is used only when no step had set one.
        MensajeAdvertencia(aviso.isEmpty() ? kParteNoRegistrado + e.Message : aviso);
    }
}
