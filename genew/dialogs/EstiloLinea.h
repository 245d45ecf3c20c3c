#pragma once
// The row styles of a list: a column "EstiloLinea" whose value holds up to
// three items separated by ",": font colour, font style ("fsBold" or
// "Negrita", "fsItalic" or "Italica", "fsUnderline" or "Subrayado",
// "fsStrikeout" or "Tachado"; any other name the plain style) and background
// colour. An empty item leaves that aspect as it is.
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <optional>

class TDBGrid;

struct TEstiloLinea {
    std::optional<QColor> Fuente;
    std::optional<QColor> Fondo;
    // The style to apply (none: plain) when the item was given.
    bool ConEstilo = false;
    int Estilo = -1;  // fsBold 0 … fsStrikeout 3, -1 plain

    // A colour is a name or a number, mapped to the running theme.
    static TEstiloLinea Leer(const QString& Valor);
    void Aplicar(QFont& Font) const;
};

// Draws every cell of a grid with the style its row's "EstiloLinea" holds,
// and its date-time cells through the data module's date text.
class TDelegadoEstiloLinea : public QStyledItemDelegate {
public:
    explicit TDelegadoEstiloLinea(TDBGrid* Grid);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TDBGrid* m_grid;
};
