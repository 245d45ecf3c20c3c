/*
 * Builds the condition that limits a dataset's records and keeps named conditions per table in
 * FILTRO. The constructor collects the fields on offer, Abrir opens FILTRO and picks a starting
 * condition, Agregar and CargarFiltroGuardado change Memo, and Aplicar puts Memo on the dataset.
 * Memo and DescripcionActual are the shared state: saving and deleting work on what they hold at
 * that moment. Until Abrir has succeeded, the methods that need FILTRO return without doing
 * anything.
 */
#include "genew/records/FiltroRegistros.h"

#include "components/QZLTable.h"
#include "genew/datamodule/TModuloDatos.h"
#include "genew/helpers/Textos.h"
#include "genew/helpers/TextosSQL.h"
#include "genew/framework/Mensajes.h"
#include "genew/framework/TfGENEINIC.h"
#include "platform/core/TDateTime.h"
#include "platform/data/Fields.h"

namespace {
}

TFiltroRegistros::TFiltroRegistros(TDataSet* Tabla) : m_tabla(Tabla)
{
    NombreTabla = NombreTablaFiltro(Tabla);
    for (int i = 0; i < Tabla->FieldCount(); ++i) {
        TField* f = Tabla->Fields(i);
        if (f->DataType() == ftMemo || f->DataType() == ftWideMemo || f->Calculated())
            continue;
        // Without a data module there is nobody to ask about visibility, so the field is offered.
        if (ModuloDatos && ModuloDatos->EsCampoNoVisibleUsuarioActual(f->FieldName()))
            continue;
        Campos << f->FieldName();
        // BCD fields are listed as ftFloat so that Agregar converts their decimal comma too.
        // Campos and TiposCampo must grow together, since a field's type is found by its index in
        // Campos.
        TiposCampo << NombreTipoCampo(f->DataType() == ftBCD ? ftFloat : f->DataType());
    }
}

TFiltroRegistros::~TFiltroRegistros() = default;

QString TFiltroRegistros::NombreTablaFiltro(TDataSet* Tabla)
{
    if (auto* t = qobject_cast<TQZLTable*>(Tabla))
        return TModuloDatos::NombreTablaOriginal(t->TableName());
    // The component name is the key in FILTRO here, so renaming the component cuts it off from the
    // filters saved under the old name.
    return TModuloDatos::NombreTablaOriginal(Tabla->objectName().toUpper());
}

bool TFiltroRegistros::Abrir()
{
    m_filtros = std::make_unique<TQZLTable>(ModuloDatos);
    m_filtros->SetDatabaseName(fGENEINIC->DatabaseNameTabla(QStringLiteral("FILTRO")));
    m_filtros->SetTableName(TModuloDatos::NombreTablaReal(QStringLiteral("FILTRO")));
    m_filtros->Loaded();
    if (!fGENEINIC->AperturaTablaOK(m_filtros.get())) {
        // A null m_filtros is how the other methods know that FILTRO is not open.
        m_filtros.reset();
        return false;
    }
    // Equal limits on the first key field make First, IsEmpty and the walk in Descripciones see
    // this table's filters only.
    m_filtros->SetRange({NombreTabla}, {NombreTabla});
    m_filtros->First();
    DescripcionActual = m_filtros->IsEmpty() ? QString() : m_filtros->FieldByName(QStringLiteral("Descripcion"))->AsString();
    auto* t = qobject_cast<TQZLTable*>(m_tabla);
    Memo = t ? t->FiltroUsuario() : m_tabla->Filter();
    // The dataset's own condition wins over the saved one, while DescripcionActual names the first
    // saved filter in both cases.
    if (Memo.isEmpty() && !m_filtros->IsEmpty())
        Memo = m_filtros->FieldByName(QStringLiteral("Filtro"))->AsString();
    return true;
}

QString TFiltroRegistros::Agregar(const QString& Campo, const QString& Operador, const QString& Valor)
{
    // A memo of blanks only would otherwise count as a first condition and get an " AND" after it.
    if (Memo == CRLF || Memo.trimmed().isEmpty())
        Memo.clear();
    if (Valor.isEmpty())
        return Valor;
    // An unknown field has index -1 and so an empty type, which leaves its value unconverted.
    const QString tipo = TiposCampo.value(Campos.indexOf(Campo));
    QString valor = Valor;
    const QString formato = AjustesSQL().FormatoFechaSQL;
    if (tipo == QLatin1String("ftFloat")) {
        const int coma = valor.indexOf(QLatin1Char(','));
        // "12,5" becomes "12.5".
        if (coma >= 0)
            valor[coma] = QLatin1Char('.');
    } else if (tipo == QLatin1String("ftDateTime")) {
        if (Campo.contains(QLatin1String("Hora"), Qt::CaseInsensitive)) {
            // A time field gets the zero date in front, so the typed time is compared as a full
            // date and time.
            valor = FormatDateTime(formato, TDateTime::zero()) + QLatin1Char(' ') + Valor;
        } else {
            TDateTime d;
            // Text that is not a date is not refused: the zero date takes its place.
            if (!TryStrToDate(Valor, d))
                d = TDateTime::zero();
            valor = FormatDateTime(formato, d);
        }
    }
    // With "(Codigo >= '10')" in the memo, adding Precio, < and "12,5" leaves that line ending in
    // " AND" and a second line "(Precio < '12.5')".
    if (!Memo.isEmpty())
        Memo += QStringLiteral(" AND") + CRLF;
    // Doubled quotes keep a value with a quote one literal.
    Memo += QLatin1Char('(') + Campo + QLatin1Char(' ') + Operador + QStringLiteral(" '")
            + QString(valor).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("')");
    return valor;
}

QStringList TFiltroRegistros::Descripciones() const
{
    QStringList r;
    if (!m_filtros)
        return r;
    if (m_filtros->IsEmpty())
        return r;
    // The walk moves the cursor of the shared table, so the position is kept and restored
    // afterwards.
    const TBookmark marca = m_filtros->GetBookmark();
    for (m_filtros->First(); !m_filtros->Eof(); m_filtros->Next())
        r << m_filtros->FieldByName(QStringLiteral("Descripcion"))->AsString();
    try {
        m_filtros->GotoBookmark(marca);
    } catch (const std::exception&) {
        m_filtros->First();
    }
    return r;
}

void TFiltroRegistros::CargarFiltroGuardado(const QString& Descripcion)
{
    if (!m_filtros || !m_filtros->FindKey({NombreTabla, Descripcion}))
        return;
    DescripcionActual = Descripcion;
    Memo = m_filtros->FieldByName(QStringLiteral("Filtro"))->AsString();
}

bool TFiltroRegistros::Guardar()
{
    if (!m_filtros)
        return false;
    // FindKey also places the table on the record that Edit is about to change. If that record is
    // gone, the memo is saved as a new filter.
    if (DescripcionActual.isEmpty() || !m_filtros->FindKey({NombreTabla, DescripcionActual}))
        return GuardarComo();
    try {
        m_filtros->Edit();
        m_filtros->FieldByName(QStringLiteral("Filtro"))->SetAsString(Memo);
        m_filtros->Post();
        return true;
    } catch (const std::exception&) {
        // Takes the table out of edit state, so that later searches start from a browsing table.
        m_filtros->Cancel();
        MensajeAdvertencia(QStringLiteral("¡El registro está siendo utilizado por otro usuario!"));
        return false;
    }
}

bool TFiltroRegistros::GuardarComo(const QString& Descripcion)
{
    if (!m_filtros)
        return false;
    QString descripcion = Descripcion;
    if (descripcion.isEmpty())
        MensajePregunta(QStringLiteral("Introduzca la Descripción del Filtro: "), descripcion);
    if (descripcion.isEmpty())
        return false;
    try {
        m_filtros->Append();
        m_filtros->FieldByName(QStringLiteral("NombreTabla"))->SetAsString(NombreTabla);
        m_filtros->FieldByName(QStringLiteral("Descripcion"))->SetAsString(descripcion);
        m_filtros->FieldByName(QStringLiteral("Filtro"))->SetAsString(Memo);
        m_filtros->Post();
        // Set only after Post, so a refused record never becomes the current filter.
        DescripcionActual = descripcion;
        return true;
    } catch (const std::exception&) {
        m_filtros->Cancel();
        MensajeAdvertencia(QStringLiteral("¡Imposible grabar el registro!"));
        return false;
    }
}

void TFiltroRegistros::Eliminar()
{
    if (!m_filtros)
        return;
    try {
        if (!DescripcionActual.isEmpty() && m_filtros->FindKey({NombreTabla, DescripcionActual}))
            m_filtros->Delete();
        m_filtros->First();
        // Cleared before the reload, so that both stay empty when the last filter has been
        // deleted.
        DescripcionActual.clear();
        Memo.clear();
        if (!m_filtros->IsEmpty()) {
            DescripcionActual = m_filtros->FieldByName(QStringLiteral("Descripcion"))->AsString();
            Memo = m_filtros->FieldByName(QStringLiteral("Filtro"))->AsString();
        }
    } catch (const std::exception&) {
    }
}

bool TFiltroRegistros::Aplicar()
{
    // A memo of blanks counts as no condition; any other text is applied untrimmed.
    const QString texto = Memo.trimmed().isEmpty() ? QString() : Memo;
    bool ok = true;
    try {
        if (auto* t = qobject_cast<TQZLTable*>(m_tabla)) {
            t->SetFiltroUsuario(texto);
            t->SetFiltered(!texto.isEmpty());
        } else {
            m_tabla->SetFilter(texto);
            m_tabla->SetFiltered(!texto.isEmpty());
        }
    } catch (const std::exception&) {
        ok = false;
        MensajeAdvertencia(QStringLiteral("¡La lista de filtros es incorrecta! Inténtelo de nuevo."));
        try {
            // Closed first, so that nothing reads the refused condition again.
            m_tabla->Close();
            m_tabla->SetFiltered(false);
            if (auto* t = qobject_cast<TQZLTable*>(m_tabla))
                t->SetFiltroUsuario(QString());
            else
                m_tabla->SetFilter(QString());
            m_tabla->Open();
        } catch (const std::exception&) {
        }
    }
    try {
        // The dataset may still be closed here if reopening it failed above.
        if (m_tabla->Active())
            m_tabla->First();
    } catch (const std::exception&) {
    }
    return ok;
}
