#pragma once
// The list window (fGENEMLIS): a modal grid over a temporary table that the
// framework builds and fills (MantenimientoLista, SeleccionDesdeHasta). It
// edits, chooses or only shows the rows; applies the calculation rules when
// the user leaves a cell, checks looked-up values against their tables,
// totals columns and, in range mode, checks the typed limits by type.
#include "genew/framework/DialogosEjecucion.h"

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class TQZLDataSource;
class TQZLDBGrid;
class TQZLTable;

class TfGENEMLIS : public QDialog {
    Q_OBJECT
public:
    // The window over the opener's table, set up from what the opener hands over.
    explicit TfGENEMLIS(TDialogoLista& Datos, QWidget* parent = nullptr);
    ~TfGENEMLIS() override;

    TQZLTable* Temporal;
    TQZLDataSource* DataSource1;
    TQZLDBGrid* DBGrid1;
    QFrame* PanelTotales;
    QLabel* LBTextoTotales;
    QLabel* LBTotales;
    QFrame* PanelControl;
    QPushButton* pbAceptar;
    QPushButton* pbRestablecer;
    QPushButton* pbCancelar;
    QMenu* PopupMenu1;

    QStringList ListaReglasCalculo;
    QStringList ListaTablasConexion;
    QStringList ListaValoresLimite;
    QStringList ListaCampos;
    QString CamposTotalizadores;
    bool OpcionNoRedimensionarDBGrid = false;
    bool PermitirInsercion = true;
    QString TipoInterfaz;

    // The row check of a column (the grid's current one when empty): rules,
    // lookups and, in range mode, the typed limits. False keeps the user there.
    bool ComprobarFila(const QString& Columna = QString());
    void CalcularTotales();
    void pbRestablecerClick();
    void DBGrid1DblClick();
    // A memo cell shown whole in the detail viewer.
    void VerDetalle1Click();
    // The rows in the programmable listing.
    void ListadoProgramable1Click();
    // The value filter of the grid's pop-up, by the item's name (also the
    // "contains" item the framework adds beside the "equal to" one).
    Q_INVOKABLE void FiltrarRegistrosporValorClick(QObject* Sender);
    // The rows as the window was shown, each column's text followed by "|".
    const QStringList& DatosOriginales() const { return m_datosOriginales; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The framework's on-screen keypad switch.
    static bool KeyPadActivado();
    bool ModoRango() const { return TipoInterfaz == QLatin1String("SeleccionDesdeHasta"); }
    void CargarFilas(const QStringList& filas);
    QString NombreColumnaActual() const;
    void ColumnaCambiada(const QModelIndex& actual, const QModelIndex& anterior);
    QStringList m_datosOriginales;
    bool m_volviendo = false;
};
