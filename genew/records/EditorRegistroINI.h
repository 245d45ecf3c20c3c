#pragma once
// The name=value record editor fGENERINI: the names of a default text with
// their current values, edited in a two-column grid with per-line choices
// (a list of values, a from..to range, analysis-group ranges, a multiple
// choice). The merge and the button actions are units without the window.
#include <QDialog>
#include <QString>

class QLabel;
class QTableWidget;

namespace editorini {

// The default lines with the current values applied (an empty current value
// empties it); names not among the defaults are dropped.
QString MezclarLineas(const QString& PorDefecto, const QString& Actuales);
// The value a row's edit button gives for its option (ELLIPSIS_RANGO,
// ELLIPSIS_GA:profile, ELLIPSIS_VALORES:a,b); the value itself when the
// option has no action or the user cancels.
QString AccionBoton(const QString& Nombre, const QString& Opcion, const QString& Valor);

}  // namespace editorini

class TfGENERINI : public QDialog {
    Q_OBJECT
public:
    explicit TfGENERINI(QWidget* parent = nullptr);
    QTableWidget* StringGrid;
    QLabel* Descripcion;
    // The edit button of a row (F2 or a double click on its value).
    void BotonFila(int Fila);
    QString OpcionFila(int Fila) const;
    QStringList OpcionesLineas;  // name=option
};

// Edits name=value lines; the accepted lines (each followed by CR/LF), or
// "Cancelada" + CR/LF when cancelled with "Accion=CancelacionEfectiva",
// else the merged lines.
QString EditarRegistroINI(const QString& LineasRegistroINIPorDefecto, const QString& LineasRegistroINI,
                          const QString& Titulo, const QString& TituloColumnas, const QString& OpcionesLineas,
                          const QString& Parametros);
