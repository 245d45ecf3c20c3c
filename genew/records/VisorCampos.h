#pragma once
// The field list viewer fGENEVLIS: a modal two-column grid of field names and
// values, read-only ("VisorCampos"), for the user fields of a record
// ("VisorCamposUsuario"), or for the values of a record to create or edit
// with look-ups, closed lists and existence checks ("VisorAgregarDatos").
// The opener fills the grid and the lists, shows it and reads the rows back.
#include <QDialog>
#include <QStringList>

class QTableWidget;

// The mode the next viewer opens in (set by its opener).
QString& ModoVisorCampos();

class TfGENEVLIS : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEVLIS(QWidget* parent = nullptr);
    QTableWidget* StringGrid;
    // Lines "table>field>>options" (a table look-up) or "?field>field>v1/v2"
    // (a closed list).
    QStringList ListaTablasConexion;
    // Lines field + "ÿ" + text with line breaks written "·".
    QString ListaCamposMemo;
    QString Opciones;
    // "VisorCamposUsuario": the table each row's user field searches (its
    // NombreTablaConexion), in row order; empty: none.
    QStringList TablasBusqueda;

    // Fills the grid from name=value lines (row 0: the titles).
    void Llenar(const QStringList& Lineas, const QString& TituloCampo = QStringLiteral("Campo"),
                const QString& TituloValor = QStringLiteral("Valor"));
    // The rows as name=value lines.
    QStringList Lineas() const;
    // The double-click action on a row (look-up, closed list, memo text).
    void DobleClickFila(int Fila);
    // The checks of "VisorAgregarDatos": the warnings of the rows refused.
    QStringList ComprobarValores();
    void pbGrabarClick();
    void done(int Resultado) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};
