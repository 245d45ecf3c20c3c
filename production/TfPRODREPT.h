#pragma once
// The time split over operators and operations: one work part per
// operation and operator, all starting at one instant, posted in one
// transaction. TRepartoTiempos is the split without a window (the grid's
// texts, the checks and the save); TfPRODREPT is its window.
#include "platform/core/Graphics.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QVector>

class QLineEdit;
class QCheckBox;
class QTableWidget;
class QPushButton;

class TRepartoTiempos {
public:
    // The items of a list typed as "a,b,c,": up to the first empty item.
    static QStringList Items(const QString& Lista);

    // The grid: Celdas[fila][columna]. Row 0 and column 0 are headings; cell
    // (1, 0) reads "TM". Unknown operators and operations are warned about
    // and marked "-Indefinido"/"-Indefinida".
    void ConstruirRejilla(const QString& Operarios, const QString& Operaciones);
    void NuevoReparto();  // 5 by 5 empty cells
    QString Celda(int Columna, int Fila) const;
    void SetCelda(int Columna, int Fila, const QString& Texto);
    int Columnas() const { return m_columnas; }
    int Filas() const { return m_filas; }
    void Dimensionar(int Columnas, int Filas);

    // The date, time and quantity as typed; the first bad one is warned about.
    static bool ValidacionDatosOK(const QString& Fecha, const QString& Hora, const QString& Cantidad);
    // Writes and posts the parts of the grid in one transaction; on any
    // failure nothing stays and "¡Imposible generar los partes de trabajo!.
    // Motivo: " + the reason is warned. True when committed.
    bool Grabar(const QString& Fecha, const QString& Hora, const QString& Cantidad, bool OperacionesTerminadas);

    // The most seconds a part moves past a clash with the same operator's part.
    static constexpr int kIntentosSegundo = 100;

private:
    QVector<QStringList> m_celdas;
    int m_columnas = 0, m_filas = 0;
};

class TfPRODREPT : public QDialog {
    Q_OBJECT
public:
    explicit TfPRODREPT(QWidget* parent = nullptr);

    QLineEdit* Operarios = nullptr;
    QLineEdit* Operaciones = nullptr;
    QLineEdit* Fecha = nullptr;
    QLineEdit* Hora = nullptr;
    QLineEdit* Cantidad = nullptr;
    QCheckBox* OperacionesTerminadas = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* pbGrabar = nullptr;
    QPushButton* pbAgregar = nullptr;
    QPushButton* pbSalir = nullptr;
    TRepartoTiempos Reparto;

    void StringGrid1Enter();
    void pbAgregarClick();
    void pbGrabarClick();
    // The general search of Operarios or Operaciones (F2 or a double click):
    // the chosen operator ("code,") or operation ("order/sequence,") is
    // appended to the list; other edits do not search.
    void BuscarDatosDBEdit(QLineEdit* Sender);
    // The colour a cell's text is drawn in: the headings navy, the rest the
    // style's window-text colour.
    static TColor ColorTextoCelda(int Columna, int Fila);

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override;

private:
    void MostrarRejilla();
    void LeerRejilla();
};
