// The keyed table: its filters and its editing operations.
#include "components/QZLTable.h"
#include "components/QZLTableInterno.h"
#include "platform/core/Numbers.h"
#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ValueCompare.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlValues.h"

#include <cmath>
#include <limits>

using namespace qzltable;

// ====================================================================== filters

void TQZLTable::ReabrirSiFiltrada()
{
    if (Active() && Filtered()) {
        Close();
        Open();
    }
}

void TQZLTable::SetFilter(const QString& value)
{
    fFilter = value;
    if (value.isEmpty())
        fFiltroUsuario.clear();
    ReabrirSiFiltrada();
}

void TQZLTable::SetFiltroWHERE(const QString& value)
{
    fFiltroWHERE = value;
    ReabrirSiFiltrada();
}

void TQZLTable::SetFiltroUsuario(const QString& value)
{
    fFiltroUsuario = value;
    ReabrirSiFiltrada();
}

void TQZLTable::SetFiltroCalculado(const QString& value)
{
    fFiltroCalculado = value;
    ReabrirSiFiltrada();
}

void TQZLTable::SetFiltered(bool value)
{
    if (value == Filtered())
        return;
    const bool abierta = Active();
    if (abierta)
        Close();
    // The dataset's own switch runs the record filter on the rows held; the
    // SQL conditions are the server's, so the dataset gets no filter text.
    TADOQuery::SetFiltered(value);
    if (abierta)
        Open();
}

void TQZLTable::SetOnFilterRecord(TFilterRecordEvent handler)
{
    FExtOnFilterRecord = std::move(handler);
    if (TDataSet::Active() && TDataSet::Filtered())
        RefreshView();
}

void TQZLTable::FiltrarRegistro(TDataSet* dataSet, bool& accept)
{
    accept = true;
    if (FExtOnFilterRecord)
        FExtOnFilterRecord(dataSet, accept);
    if (accept && !fFiltroCalculado.isEmpty())
        accept = EvaluarFiltroCalculado(accept);
}

namespace {

enum class Operador { Ninguno, MayorIgual, MenorIgual, Mayor, Menor, Igual, Distinto };

Operador OperadorDe(const QString& op)
{
    if (op == QLatin1String(">="))
        return Operador::MayorIgual;
    if (op == QLatin1String("<="))
        return Operador::MenorIgual;
    if (op == QLatin1String(">"))
        return Operador::Mayor;
    if (op == QLatin1String("<"))
        return Operador::Menor;
    if (op == QLatin1String("="))
        return Operador::Igual;
    if (op == QLatin1String("<>"))
        return Operador::Distinto;
    return Operador::Ninguno;
}

// The outcome of comparing a against b (<0, 0, >0) under the operator.
bool Aplicar(Operador op, int c)
{
    switch (op) {
    case Operador::MayorIgual: return c >= 0;
    case Operador::MenorIgual: return c <= 0;
    case Operador::Mayor: return c > 0;
    case Operador::Menor: return c < 0;
    case Operador::Igual: return c == 0;
    case Operador::Distinto: return c != 0;
    case Operador::Ninguno: break;
    }
    return false;
}

template <typename T>
int Comparar(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString SinComillas(QString v) { return v.remove(QLatin1Char('\'')); }

}  // namespace

bool TQZLTable::EvaluarFiltroCalculado(bool accept)
{
    const bool conY = fFiltroCalculado.contains(QLatin1String(" AND "));
    const QStringList condiciones = fFiltroCalculado.split(conY ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    for (const QString& c : condiciones) {
        const QString condicion = c.trimmed();
        const QString campo = Item(condicion, 0, QLatin1Char(' '));
        const Operador op = OperadorDe(Item(condicion, 1, QLatin1Char(' ')));
        const QString valor = Item(condicion, 2, QLatin1Char(' '));
        const TField* f = FindField(campo);
        if (!f || op == Operador::Ninguno)
            continue;
        bool decidido = true;
        int comparacion = 0;
        switch (f->DataType()) {
        case ftString:
        case ftFixedChar:
        case ftWideString:
            // The field's value as a quoted SQL text against the value as written.
            if (op == Operador::Igual || op == Operador::Distinto)
                comparacion = db::QuoteSqlString(f->AsString()) == valor ? 0 : 1;
            else
                comparacion = db::QuoteSqlString(f->AsString()).compare(valor, Qt::CaseSensitive);
            break;
        case ftDate:
        case ftTime:
        case ftDateTime: {
            TDateTime fecha;
            if (TryStrToDateTime(SinComillas(valor), fecha))
                comparacion = Comparar(f->AsDateTime().value(), fecha.value());
            else
                decidido = false;
            break;
        }
        case ftInteger:
        case ftSmallint:
            comparacion = Comparar<qint64>(f->AsInteger(), StrToIntDef(SinComillas(valor), 0));
            break;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            comparacion = Comparar(f->AsFloat(), StrToFloatDef(SinComillas(valor), 0));
            break;
        default:
            decidido = false;
            break;
        }
        if (!decidido)
            continue;
        accept = Aplicar(op, comparacion);
        if (conY && !accept)
            break;
        if (!conY && accept)
            break;
    }
    return accept;
}

// ====================================================================== posting

void TQZLTable::ValoresPorDefectoNulos()
{
    m_rellenadosPorDefecto.clear();
    for (TField* f : FieldList()) {
        if (f->FieldKind() != fkData)
            continue;
        const bool nulo = f->IsNull();
        // Listed before the write, so that whoever watches the field's
        // changes can tell the post's fill from a user's typing.
        if (nulo)
            m_rellenadosPorDefecto.insert(f->FieldName(), QVariant());
        try {
            switch (f->DataType()) {
            case ftString:
            case ftFixedChar:
            case ftWideString:
            case ftMemo:
            case ftFmtMemo:
            case ftWideMemo:
                if (f->IsNull())
                    f->SetAsString(QString());
                break;
            case ftInteger:
            case ftSmallint:
                if (f->IsNull())
                    f->SetAsInteger(0);
                break;
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                if (f->IsNull() || f->AsFloat() == std::numeric_limits<double>::infinity())
                    f->SetAsFloat(0);
                break;
            case ftDate:
            case ftTime:
            case ftDateTime:
                if (f->IsNull())
                    f->SetAsDateTime(TDateTime(0));
                break;
            default:
                break;
            }
        } catch (const Exception&) {
        }
        if (nulo && f->IsNull())
            m_rellenadosPorDefecto.remove(f->FieldName());
        else if (nulo)
            m_rellenadosPorDefecto.insert(f->FieldName(), f->Value());
    }
}

bool TQZLTable::RellenadoPorDefectoNulo(const TField* Campo) const
{
    if (!Campo || Campo->DataSet() != this)
        return false;
    const auto it = m_rellenadosPorDefecto.constFind(Campo->FieldName());
    return it != m_rellenadosPorDefecto.cend() && (!it->isValid() || dataimpl::SameStoredValue(Campo->Value(), *it));
}

bool TQZLTable::HoldsPostFill(const TField* field) const
{
    return (State() == dsInsert || State() == dsEdit) && RellenadoPorDefectoNulo(field);
}

void TQZLTable::DevolverValoresPorDefectoNulos()
{
    if (State() != dsInsert && State() != dsEdit)
        return;
    for (TField* f : FieldList()) {
        if (!RellenadoPorDefectoNulo(f))
            continue;
        // The post's own write, as its fill was.
        m_rellenadosPorDefecto.insert(f->FieldName(), QVariant());
        f->Clear();
    }
}

namespace {

const char* const kRegistroModificado =
    "¡El registro ha sido modificado por otro usuario mientras lo editaba! No se han grabado sus cambios";
const char* const kDatosActuales = ". Se muestran los datos actuales: repita los cambios sobre ellos.";

}  // namespace

bool TQZLTable::ConflictoDeEdicion()
{
    // The row as the database holds it now, by the key it had when it was read.
    const QList<TField*> claves = KeyFieldList();
    if (claves.isEmpty())
        return false;
    const QVariantList& leidos = OriginalValues();
    QStringList condiciones;
    QVariantList parametros;
    for (const TField* k : claves) {
        const QVariant v = leidos.value(k->slot());
        if (VarIsClear(v)) {
            condiciones << k->FieldName() + QStringLiteral(" IS NULL");
        } else {
            condiciones << k->FieldName() + QStringLiteral(" = ?");
            parametros << v;
        }
    }
    const db::Result r = ActiveConnection().exec(QStringLiteral("SELECT * FROM ") + fTableName + QStringLiteral(" WHERE ") +
                                                     condiciones.join(QStringLiteral(" AND ")),
                                                 parametros);
    if (r.rows.isEmpty())
        return false;
    for (const TField* f : FieldList()) {
        if (f->FieldKind() != fkData)
            continue;
        const int col = r.columnIndex(f->FieldName());
        if (col < 0)
            continue;
        if (!dataimpl::SameStoredValue(r.rows[0].value(col), leidos.value(f->slot())))
            return true;
    }
    return false;
}

void TQZLTable::Post()
{
    if (State() == dsSetKey) {
        TADOQuery::Post();
        return;
    }
    ValoresPorDefectoNulos();
    AlSalir olvidar([this] { m_rellenadosPorDefecto.clear(); });
    const bool editando = State() == dsEdit;
    // The values to apply again on a second attempt, by field name (the
    // fields are made anew when the table reopens).
    QList<QPair<QString, QVariant>> valores;
    QVariantList clave;
    if (editando) {
        for (const TField* f : FieldList())
            if (f->FieldKind() == fkData)
                valores << qMakePair(f->FieldName(), f->AsVariant());
        // The key of the row being edited, as it was read: the second attempt
        // must find this row again and no other.
        for (const QString& c : NombresCamposIndice) {
            const TField* f = FieldByName(c);
            clave << OriginalValues().value(f->slot());
        }
    }
    std::exception_ptr primerError;
    try {
        TADOQuery::Post();
        return;
    } catch (const Exception& e) {
        if (e.Message == QLatin1String("Operation aborted")) {
            // A check refused the row: it stays as the user left it, without
            // the zeros and empty texts put in its empty fields for the write
            // (a key left empty is still one not typed, not a 0 every later
            // check refuses), and with what the check worked out.
            DevolverValoresPorDefectoNulos();
            throw;
        }
        if (!editando)
            throw;
        primerError = std::current_exception();
    }

    // Another user changed the row since it was read: applying this user's
    // values over it would silently lose that change. What is shown must be
    // what is stored: the edit is given up and the row read again, and the
    // message keeps the values that were not saved.
    if (ConflictoDeEdicion()) {
        QStringList cambios;
        for (const TField* f : FieldList())
            if (f->FieldKind() == fkData && !dataimpl::SameStoredValue(f->Value(), OriginalValues().value(f->slot())))
                cambios << f->FieldName() + QStringLiteral(": ") + f->AsString();
        Cancel();
        Refresh();
        throw EDatabaseError(QString::fromUtf8(kRegistroModificado) +
                             (cambios.isEmpty() ? QString() : QStringLiteral(" (") + cambios.join(QStringLiteral("; ")) + QLatin1Char(')')) +
                             QString::fromUtf8(kDatosActuales));
    }

    // A second attempt on a fresh copy of the row.
    const bool calculo = AutoCalcFields;
    Close();
    AutoCalcFields = false;
    AlSalir restaurar([this, calculo] { AutoCalcFields = calculo; });
    Open();
    bool hallado = false;
    try {
        hallado = FindKey(clave);
    } catch (const Exception&) {
        hallado = false;
    }
    if (!hallado)
        std::rethrow_exception(primerError);
    Edit();
    for (const auto& v : valores) {
        TField* f = FindField(v.first);
        if (f && !f->ReadOnly())
            f->SetAsVariant(v.second);
    }
    AutoCalcFields = calculo;
    EnableControls();
    try {
        TADOQuery::Post();
    } catch (const Exception& e) {
        if (e.Message == QLatin1String("Operation aborted"))
            DevolverValoresPorDefectoNulos();
        throw;
    }
}

void TQZLTable::Append()
{
    Last();
    TADOQuery::Append();
}

void TQZLTable::Delete()
{
    // The last row held has its following row, if any, in the next block:
    // the cursor would stay on the row before.
    const bool ultimaRetenida =
        !WholeResult() && !Grid() && !IsEmpty() && RecNo() == RecordCount() && !SinMasFilas();
    Eliminando = true;
    const QVariantList clave = ValoresClaveActual();
    try {
        TADOQuery::Delete();
    } catch (...) {
        Eliminando = false;
        throw;
    }
    Eliminando = false;
    // The rows read stay shown, the cursor on the following one; the rows
    // round the key are read again for a grid that reads its own blocks,
    // when the following row was not held, or when none is left.
    if (!WholeResult() && (Grid() || ultimaRetenida || IsEmpty()))
        FindNearest(clave);
    if (IsEmpty())
        SetBofEof(true, true);
}

void TQZLTable::DespuesDeBorrar(TDataSet* dataSet)
{
    Eliminando = false;
    try {
        if (FOldAfterDelete)
            FOldAfterDelete(dataSet);
    } catch (const std::exception&) {
    }
}

void TQZLTable::DeleteTable()
{
    SincronizarAux();
    ADOQueryAux->SQL.SetText(QStringLiteral("DROP TABLE ") + fTableName);
    ADOQueryAux->ExecSQL();
    ADOQueryAux->Close();
    if (Active())
        Close();
}

void TQZLTable::EmptyTable()
{
    SincronizarAux();
    ADOQueryAux->SQL.SetText(QStringLiteral("DELETE FROM ") + fTableName);
    ADOQueryAux->ExecSQL();
    ADOQueryAux->Close();
    if (Active()) {
        Close();
        Open();
    }
}
