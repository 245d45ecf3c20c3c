/*
 * Builds the payroll tables as child components of one module, opens them on the program's
 * database and makes sure the parameter table has a row. On top of those shared components it
 * answers which employees a user may open, deletes and writes payslip rows, sets payslip flags and
 * positions the payslip table on one payslip. A payslip is identified by employee, year, month and
 * type, and these four values run through nearly all the row operations. Some writes go as SQL
 * statements and others through an open table, so a table's current row can be stale until it is
 * re-read.
 */
#include "payroll/TMDNominas.h"

#include "components/QZLDatabase.h"
#include "components/QZLQuery.h"
#include "components/QZLTable.h"
#include "genew/datamodule/SentenciasSQL.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Fechas.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/helpers/Valores.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringList.h"
#include "platform/core/Variant.h"
#include "platform/data/Fields.h"

#include <memory>

// Set by the constructor and cleared by the destructor of the module it points to, so it is null
// before the first module exists.
TMDNominas* MDNominas = nullptr;

namespace {
const QString kCRLF = QStringLiteral("\r\n");
}

// The component belongs to the module, which frees it. Its object name and its physical table are
// separate: Nomina, NominaAtrasos and NominaAux all sit on NOMINA, each with its own position, so
// moving one does not move the others.
TQZLTable* TMDNominas::tabla(const char* nombre, const char* tablaFisica)
{
    auto* t = new TQZLTable(this);
    t->setObjectName(QString::fromLatin1(nombre));
    t->SetTableName(TModuloDatos::NombreTablaReal(QString::fromLatin1(tablaFisica)));
    return t;
}

TMDNominas::TMDNominas(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MDNominas"));
    MDNominas = this;
    Parametros = tabla("Parametros", "PARANOMI");
    Calendario = tabla("Calendario", "CALENDAR");
    Personal = tabla("Personal", "PERSONAL");
    Baja = tabla("Baja", "BAJA");
    {
        // TipoBaja is not stored in BAJA: as a calculated field it gets its value from
        // BajaCalcFields. It is attached here, before ModuloDatosCreate opens the table further
        // down.
        auto* f = new TStringField(Baja);
        f->SetFieldName(QStringLiteral("TipoBaja"));
        f->SetSize(40);
        f->SetFieldKind(fkCalculated);
        f->SetDataSet(Baja);
        Baja->OnCalcFields = [this](TDataSet* d) { BajaCalcFields(d); };
    }
    Antiguedad = tabla("Antiguedad", "ANTIGUED");
    Base = tabla("Base", "BASE");
    Nomina = tabla("Nomina", "NOMINA");
    LNomina = tabla("LNomina", "LNOMINA");
    Conccate = tabla("Conccate", "CONCCATE");
    Concoper = tabla("Concoper", "CONCOPER");
    Epigrafe = tabla("Epigrafe", "EPIGRAFE");
    Contrato = tabla("Contrato", "CONTRATO");
    ConcNomi = tabla("ConcNomi", "CONCNOMI");
    HContrato = tabla("HContrato", "HCONTRAT");
    LNominaAux = tabla("LNominaAux", "LNOMINA");
    NominaAtrasos = tabla("NominaAtrasos", "NOMINA");
    LNominaAtrasos = tabla("LNominaAtrasos", "LNOMINA");
    HBonificacion = tabla("HBonificacion", "HBONIFIC");
    LBonificacion = tabla("LBonificacion", "LBONIFIC");
    NominaAux = tabla("NominaAux", "NOMINA");
    LTramos = tabla("LTramos", "LTRAMOS");
    QryLNomina2 = new TQZLQuery(this);
    QryLNomina2->setObjectName(QStringLiteral("QryLNomina2"));
    // Runs once all the components exist. The cast leaves out QryLNomina2, which is a query and
    // not a table.
    for (QObject* o : Componentes())
        if (auto* t = qobject_cast<TQZLTable*>(o))
            t->Loaded();
    ModuloDatosCreate(nullptr);
}

TMDNominas::~TMDNominas()
{
    // A module created later has already put itself in the global; destroying the older one must
    // not clear the newer one's pointer.
    if (MDNominas == this)
        MDNominas = nullptr;
}

QList<QObject*> TMDNominas::Componentes() const
{
    return {Parametros, Calendario, Personal,   Baja,          Antiguedad,     Base,          Nomina,
            LNomina,    Conccate,   Concoper,   Epigrafe,      Contrato,       ConcNomi,      HContrato,
            LNominaAux, NominaAtrasos, LNominaAtrasos, HBonificacion, LBonificacion, NominaAux, LTramos,
            QryLNomina2};
}

// The constructor calls this with a null sender, which leaves Tag at 1; a call with a sender sets
// it to 0. Without ModuloDatos it stops there: the tables are not opened and the parameter row is
// not looked for.
void TMDNominas::ModuloDatosCreate(QObject* Sender)
{
    setProperty("Tag", Sender ? 0 : 1);
    if (!ModuloDatos)
        return;
    const QString baseDatos = fGENEINIC && fGENEINIC->Database ? fGENEINIC->Database->DatabaseName() : QString();
    for (QObject* o : Componentes()) {
        if (auto* t = qobject_cast<TQZLTable*>(o)) {
            // With no database name to give, the component keeps the one it has.
            if (!baseDatos.isEmpty())
                t->SetDatabaseName(baseDatos);
            // Not checked: a table that cannot open reads as empty, as the
            // operations that need it tell.
            ModuloDatos->AbrirEIniciarTablaOK(t);
        }
    }
    // Has to follow the loop, because the check for a missing row needs Parametros open.
    AsegurarParametros();
}

// The payroll operations read the parameter row as present (the rounding
// needs its month), so the first opening writes it with neutral values.
void TMDNominas::AsegurarParametros()
{
    // A closed table says nothing about whether the row exists, so the insert is tried only on a
    // table that is open and empty.
    if (!Parametros->Active() || !Parametros->IsEmpty())
        return;
    QStringList campos = {QStringLiteral("IdRegistro")};
    QStringList valores = {QStringLiteral("1")};
    for (int i = 0; i < Parametros->FieldCount(); ++i) {
        const TField* f = Parametros->Fields(i);
        const QString n = f->FieldName();
        // IdRegistro is already in both lists with the fixed value 1, and a calculated field has
        // no column to insert into.
        if (n == QLatin1String("IdRegistro") || f->FieldKind() != fkData)
            continue;
        QString v;
        switch (f->DataType()) {
        case ftString:
        case ftWideString:
            // Two-character texts are taken as SI/NO flags and start at NO. Other texts keep v
            // empty.
            if (f->Size() == 2 || n == QLatin1String("ClaveSILCON"))
                v = QStringLiteral("'NO'");
            break;
        case ftSmallint:
        case ftInteger:
        case ftFloat:
        case ftBCD:
        case ftCurrency:
            v = QStringLiteral("0");
            break;
        default:
            break;
        }
        // These names override the default chosen by type: a numeric MesNomina has just received 0
        // and, in May, becomes 5.
        if (n == QLatin1String("AnoNomina"))
            v = QString::number(YearOf(Date()));
        else if (n == QLatin1String("MesNomina"))
            v = QString::number(MonthOf(Date()));
        else if (n == QLatin1String("FechaCambioEuro"))
            v = ValorASQL(VarFromDateTime(EncodeDate(2002, 1, 1)));
        // A column without a neutral value is left out of both lists, so the database gives it its
        // own default or NULL. The lists must grow together, since names and values are paired by
        // position.
        if (v.isEmpty())
            continue;
        campos << n;
        valores << v;
    }
    const QString sql = QStringLiteral("INSERT INTO PARANOMI (") + campos.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + valores.join(QStringLiteral(", ")) + QStringLiteral(")");
    // Another copy of the program starting at the same moment may have
    // written the row first: its duplicate key is no error. Anything else
    // is reported by running the statement again aloud.
    const QString r = TModuloDatos::EjecutarSentenciaSQL(sql, QStringLiteral("Database"), QStringLiteral("Silenciosa"));
    // Re-read before testing for the row, so that one written by another copy is seen and the
    // failed insert is let pass.
    Parametros->Refresh();
    if (r.startsWith(QLatin1String("Error.")) && Parametros->IsEmpty()) {
        TModuloDatos::EjecutarSentenciaSQL(sql, QStringLiteral("Database"), QString());
        Parametros->Refresh();
    }
    Parametros->First();
}

// A column the table does not have also reads as the empty text, so a misspelt name raises no
// error here.
QString TMDNominas::ParametroTexto(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return QString();
    const TField* f = Parametros->FindField(Campo);
    return f ? f->AsString() : QString();
}

// NULL and an unknown column give 0 as well, so a caller cannot tell them from a stored 0.
double TMDNominas::ParametroNumero(const QString& Campo) const
{
    if (!Parametros->Active() || Parametros->IsEmpty())
        return 0;
    const TField* f = Parametros->FindField(Campo);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

void TMDNominas::BajaCalcFields(TDataSet* DataSet)
{
    TField* tipo = DataSet->FindField(QStringLiteral("TipoBaja"));
    if (!tipo)
        return;
    // Cleared first, so each way out below without a match shows an empty kind and not that of
    // another row.
    tipo->SetAsString(QString());
    const TField* codigo = DataSet->FindField(QStringLiteral("CodigoBaja"));
    if (!codigo)
        return;
    // A leave code whose row cannot be read shows no kind (the failure is
    // logged).
    const auto q = bd::IntentarFilas(QStringLiteral("SELECT * FROM TSUBSDIO   WHERE Codigo = ?"), {codigo->AsString()});
    if (q && !q->rows.isEmpty())
        tipo->SetAsString(bd::TextoDe(q->value(0, u"TipoBaja")));
}

// ------------------------------------------------------------ restriction

namespace {
// Blanks and control characters off both ends.
QString Recortar(const QString& t)
{
    // The kept text is the half-open range from a to b. For " 12 " a stops at 1 and b at 3, giving
    // the two characters "12"; for a text of blanks only, a reaches b and the result is empty.
    int a = 0, b = int(t.size());
    while (a < b && t[a].unicode() <= 32)
        ++a;
    while (b > a && t[b - 1].unicode() <= 32)
        --b;
    return t.mid(a, b - a);
}

// The whole text has to be a number: "12x" fails, and toInt then leaves n at 0.
bool LeerEntero(const QString& t, int& n)
{
    bool ok = false;
    n = t.toInt(&ok);
    return ok;
}
}  // namespace

// The user's setting lists the employees who are denied, as codes and ranges split by commas, for
// example "45,100-120". The first item that matches denies; an empty list denies nobody.
bool TMDNominas::AccesoAutorizado(const QString& CodigoUsuario, int CodigoOperario, const QString& Opcion)
{
    const QString lista =
        ModuloDatos ? ModuloDatos->LeerConfiguracionUsuario(CodigoUsuario, QStringLiteral("OperariosNoAccesibles"))
                    : QString();
    if (lista.isEmpty())
        return true;
    for (const QString& bruto : lista.split(QLatin1Char(','))) {
        const QString item = Recortar(bruto);
        int desde = 0, hasta = 0;
        // "100-120" gives 100 and 120. "45" has no second part, so hasta stays 0 and the item is
        // treated as a single code below.
        if (!LeerEntero(item.section(QLatin1Char('-'), 0, 0), desde))
            desde = hasta = 0;
        else if (!LeerEntero(item.section(QLatin1Char('-'), 1, 1), hasta))
            hasta = 0;
        bool rechazado;
        // A 0 here means the item is not a usable range, so it is read again as one code. "0-50"
        // also lands here, is not a number as a whole, and so denies everybody.
        if (desde == 0 || hasta == 0) {
            int codigo = 0;
            // An item that names no employee cannot be honoured, so it
            // denies rather than letting everybody through or failing.
            rechazado = !LeerEntero(item, codigo) || codigo == CodigoOperario;
        } else {
            // Both ends belong to the range: "100-120" rejects 100 and 120 too.
            rechazado = desde <= CodigoOperario && CodigoOperario <= hasta;
        }
        if (rechazado) {
            // The refusal is silent unless the caller asks for the message with this exact option.
            if (Opcion == QLatin1String("Mostrar Mensaje"))
                MensajeAdvertencia(QStringLiteral("Autorización denegada"));
            return false;
        }
    }
    return true;
}

// Tells only that the user has some list, not whether a given employee is on it; AccesoAutorizado
// decides that.
bool TMDNominas::UsuarioConRestricciones(const QString& CodigoUsuario)
{
    return ModuloDatos &&
           !ModuloDatos->LeerConfiguracionUsuario(CodigoUsuario, QStringLiteral("OperariosNoAccesibles")).isEmpty();
}

// ---------------------------------------------------------- payslip rows

QString TMDNominas::CondicionNomina(int CodigoOperario, int Ano, int Mes, const QString& TipoNomina) const
{
    // Returns the bare condition, without WHERE and with the type already written in as a literal,
    // so it has no value left to bind.
    return QStringLiteral("CodigoOperario = ") + QString::number(CodigoOperario) + QStringLiteral(" AND Ano = ") +
           QString::number(Ano) + QStringLiteral(" AND Mes = ") + QString::number(Mes) +
           QStringLiteral(" AND TipoNomina = ") + ValorASQL(TipoNomina);
}

void TMDNominas::EliminaNominaMes(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina)
{
    const QString c = CondicionNomina(CodigoOperario, Ejercicio, Mes, TipoNomina);
    // The payslip and its three detail tables carry the same four key columns, so one condition
    // removes the rows of all of them.
    for (const char* tabla : {"NOMINA", "LNOMINA", "LBONIFIC", "LTRAMOS"})
        TModuloDatos::EjecutarSentenciaSQL(QStringLiteral("DELETE FROM ") + QLatin1String(tabla) +
                                               QStringLiteral(" WHERE ") + c,
                                           QStringLiteral("Database"));
}

// Adds one line to a payslip through the shared LNomina component and leaves that component on it.
// It returns nothing: a failure is shown as a warning and goes no further, so the caller carries
// on without the line.
void TMDNominas::GrabarLNomina(int CodigoOperario, int Ano, int Mes, const QString& TipoNomina,
                               const QString& OrigenConcepto, int NumeroConcepto, const QString& Descripcion,
                               double Cantidad, double Precio, double Porcentaje, double Importe,
                               const QString& IntervieneSS, const QString& IntervieneAT,
                               const QString& IntervieneIRPF, const QString& RetribucionEspecie, double DiasPE,
                               const QString& TipoConcepto, const QString& Eventual, const QString& Oculto,
                               const QString& IntervieneAntiguedad, TDateTime FechaBaja)
{
    try {
        if (!LNomina->Active())
            ModuloDatos->AbrirEIniciarTablaOK(LNomina);
        LNomina->Refresh();
        LNomina->Append();
        auto f = [this](const char* n) { return LNomina->FieldByName(QString::fromLatin1(n)); };
        f("CodigoOperario")->SetAsInteger(CodigoOperario);
        f("Ano")->SetAsInteger(Ano);
        f("Mes")->SetAsInteger(Mes);
        f("TipoNomina")->SetAsString(TipoNomina);
        // The counter is handed the table with the payslip's key already in the new row, so keep
        // the four assignments above this call.
        f("Linea")->SetAsInteger(ModuloDatos->ContadorLinea(LNomina, 1));
        f("OrigenConcepto")->SetAsString(OrigenConcepto);
        f("NumeroConcepto")->SetAsInteger(NumeroConcepto);
        f("Descripcion")->SetAsString(Descripcion);
        f("Cantidad")->SetAsFloat(Cantidad);
        f("Precio")->SetAsFloat(Precio);
        f("Porcentaje")->SetAsFloat(Porcentaje);
        f("Importe")->SetAsFloat(Importe);
        f("IntervieneSS")->SetAsString(IntervieneSS);
        f("IntervieneAT")->SetAsString(IntervieneAT);
        f("IntervieneIRPF")->SetAsString(IntervieneIRPF);
        f("RetribucionEspecie")->SetAsString(RetribucionEspecie);
        f("DiasPE")->SetAsFloat(DiasPE);
        f("TipoConcepto")->SetAsString(TipoConcepto);
        f("Eventual")->SetAsString(Eventual);
        f("Oculto")->SetAsString(Oculto);
        f("IntervieneAntiguedad")->SetAsString(IntervieneAntiguedad);
        f("FechaBaja")->SetAsDateTime(FechaBaja);
        // Written empty, not left NULL: the net pay compares it with "NO".
        f("ConceptoSalarial")->SetAsString(QString());
        LNomina->Post();
    } catch (const std::exception&) {
        MensajeAdvertencia(QStringLiteral("No se ha podido grabar la línea del operario ") +
                           QString::number(CodigoOperario));
        try {
            // Drops the half-filled row so the shared table is not left in insert state for its
            // next user. A failure here is ignored because the user has already been warned.
            LNomina->Cancel();
        } catch (const std::exception&) {
        }
    }
}

// Sets one flag column of one payslip to "SI". Campo goes into the statement as it is, so it must
// be a column name fixed in the code, as both callers pass, and not text from outside.
void TMDNominas::Marcar(const QString& Campo, const QString& Aviso, int CodigoOperario, int Ejercicio, int Mes,
                        const QString& TipoNomina)
{
    // NominaAux stays closed during the update and is opened again after it, so it reads the new
    // flag.
    NominaAux->Close();
    auto q = std::make_unique<TQZLQuery>(this);
    q->SQL.SetText(QStringLiteral("UPDATE NOMINA SET ") + Campo + QStringLiteral(" = ") + ValorASQL(QStringLiteral("SI")) +
                   QStringLiteral(" WHERE ") + QStringLiteral(" CodigoOperario = ") + QString::number(CodigoOperario) +
                   QStringLiteral(" AND Ano = ") + QString::number(Ejercicio) + QStringLiteral(" AND Mes = ") +
                   QString::number(Mes) + QStringLiteral(" AND TipoNomina = ") + ValorASQL(TipoNomina));
    bool ok = false;
    try {
        ok = TModuloDatos::EjecutarQuery(q.get(), QString());
    } catch (const std::exception&) {
        ok = false;
    }
    // A false result and an exception end the same way: the warning, then Abort, which as in the
    // VCL raises a silent exception, so the caller's following steps do not run on an unmarked
    // payslip.
    if (!ok) {
        MensajeAdvertencia(Aviso);
        Abort();
    }
    NominaAux->Open();
}

void TMDNominas::MarcarNominaContabilizada(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina)
{
    Marcar(QStringLiteral("Contabilizada"), QStringLiteral("¡No ha sido posible poner la marca de Contabilizada!"),
           CodigoOperario, Ejercicio, Mes, TipoNomina);
}

void TMDNominas::MarcarNominaTransferida(int CodigoOperario, int Ejercicio, int Mes, const QString& TipoNomina)
{
    Marcar(QStringLiteral("Transferida"), QStringLiteral("¡No ha sido posible poner la marca de Transferida!"),
           CodigoOperario, Ejercicio, Mes, TipoNomina);
}

// True when Nomina's current row is exactly this payslip; it neither moves nor re-reads the table.
// Eof and Bof together mean there is no current row to compare.
bool TMDNominas::EnNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina) const
{
    if (!Nomina->Active() || Nomina->IsEmpty() || (Nomina->Eof() && Nomina->Bof()))
        return false;
    return Nomina->FieldByName(QStringLiteral("CodigoOperario"))->AsInteger() == CodigoOperario &&
           Nomina->FieldByName(QStringLiteral("Ano"))->AsInteger() == AnoActual &&
           Nomina->FieldByName(QStringLiteral("Mes"))->AsInteger() == MesActual &&
           Nomina->FieldByName(QStringLiteral("TipoNomina"))->AsString() == TipoNomina;
}

// The payslip's row as it is now. A table already on it re-reads the rows it
// holds: reopening it and searching the key again costs a search of the
// whole index on a company with many payslips.
bool TMDNominas::ReleerNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    // Only a table that is browsing takes the short way; one in the middle of an edit or insert
    // goes through the full opening below.
    if (EnNomina(CodigoOperario, AnoActual, MesActual, TipoNomina) && Nomina->State() == dsBrowse) {
        Nomina->Refresh();
        // Checked again because the refresh may find the row deleted and leave the table on
        // another payslip.
        if (EnNomina(CodigoOperario, AnoActual, MesActual, TipoNomina))
            return true;
    }
    if (!ModuloDatos->AbrirEIniciarTablaOK(Nomina))
        return false;
    // The values follow the order of the key's columns: employee, year, month, type. False means
    // there is no such payslip.
    return Nomina->FindKey({CodigoOperario, AnoActual, MesActual, TipoNomina});
}

// ReleerNomina with a warning when it fails. After false the caller must not use Nomina's current
// row, which may belong to another payslip.
bool TMDNominas::LocalizarNomina(int CodigoOperario, int AnoActual, int MesActual, const QString& TipoNomina)
{
    const bool ok = ReleerNomina(CodigoOperario, AnoActual, MesActual, TipoNomina);
    if (!ok)
        MensajeAdvertencia(QStringLiteral("¡No se puede encontrar la nómina!"));
    return ok;
}
