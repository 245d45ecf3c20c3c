#pragma once
// The record filter of a dataset without its window: the condition composed
// line by line from a field, an operator and a value, the filters saved per
// table in FILTRO (save, save as, delete) and the application of the
// condition, on a keyed table as its user filter (SQL in its WHERE clause),
// on any other dataset as its filter expression. The window TfGENEFILT only
// feeds it its controls.
#include <QString>
#include <QStringList>
#include <memory>

class TDataSet;
class TQZLTable;

class TFiltroRegistros {
public:
    // Reads the dataset's offered fields (no memos, no calculated fields, none
    // hidden for the user) and the filter's table name.
    explicit TFiltroRegistros(TDataSet* Tabla);
    ~TFiltroRegistros();
    TFiltroRegistros(const TFiltroRegistros&) = delete;
    TFiltroRegistros& operator=(const TFiltroRegistros&) = delete;

    // The keyed table's name without qualifiers, or the other dataset's
    // component name in upper case.
    static QString NombreTablaFiltro(TDataSet* Tabla);

    // Opens the saved filters of the table (FILTRO, ranged to the table);
    // false when FILTRO cannot be opened. The memo gets the dataset's current
    // condition, or the first saved filter's when it has none.
    bool Abrir();

    // Appends "(field operator 'value')" to the memo (after " AND" on its last
    // line) with the value converted by the field's type; returns the value
    // as added. An empty value adds nothing.
    QString Agregar(const QString& Campo, const QString& Operador, const QString& Valor);

    // The saved filters of the table, by description.
    QStringList Descripciones() const;
    // Makes a saved filter current and loads its condition into the memo.
    void CargarFiltroGuardado(const QString& Descripcion);
    // Saves the memo into the current saved filter (or as a new one when
    // none is current, asking its description); false when it failed.
    bool Guardar();
    // Saves the memo as a new filter under Descripcion (asked when empty).
    bool GuardarComo(const QString& Descripcion = QString());
    // Deletes the current saved filter; the first remaining one is loaded.
    void Eliminar();

    // Applies the memo to the dataset (empty: unfiltered) and moves it to its
    // first record; a condition the dataset refuses is told and leaves it
    // unfiltered (false).
    bool Aplicar();

    QString NombreTabla;
    QStringList Campos;       // offered fields, in field order
    QStringList TiposCampo;   // their type names ("ftString", "ftFloat" ...)
    QString Memo;             // the condition text
    QString DescripcionActual;

private:
    TDataSet* m_tabla;
    std::unique_ptr<TQZLTable> m_filtros;
};
