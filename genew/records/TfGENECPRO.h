#pragma once
// The programmable listing designer "Listado Programable": the user picks and
// orders a table's fields, gives from-to ranges and filter lines, adjusts
// the columns on the data itself and prints or previews the listing (or
// exports the rows to a workbook), keeping named formats per table. The
// work is TDisenoListado's; the window feeds it its controls. One window
// lives for the whole run (fGENECPRO) and is shown modally for each design.
#include "genew/records/DisenoListado.h"

#include <QDialog>
#include <QListWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDBGrid;
class TDataSource;

// A field list that takes the fields dropped on it from its partner list.
class TListaCamposDiseno : public QListWidget {
    Q_OBJECT
public:
    explicit TListaCamposDiseno(QWidget* parent = nullptr);
    std::function<void(QListWidget* origen)> AlSoltar;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TfGENECPRO : public QDialog {
    Q_OBJECT
public:
    explicit TfGENECPRO(QWidget* parent = nullptr);
    ~TfGENECPRO() override;

    // Opens the designer on a table, modally unless it is shown already.
    void ListadoProgramable(TQZLTable* Tabla, const QString& NombreTablaAlt, const QString& TituloListado,
                            const QString& Opciones);

    TDisenoListado& Diseno() { return m_diseno; }
    const TDisenoListado& Diseno() const { return m_diseno; }

    QComboBox* NombreFormato;
    QToolButton* pbPrimero;
    QToolButton* pbAnterior;
    QToolButton* pbSiguiente;
    QToolButton* pbUltimo;
    QToolButton* pbGuardar;
    QToolButton* pbGuardar2_Como;
    QToolButton* pbEliminar;
    QToolButton* pbRestablecer_Standard;
    QToolButton* pbFont;
    QToolButton* pbDatabase_TablaLogica;
    QToolButton* pbExcel_Exportar;
    QLineEdit* Titulo;
    QTabWidget* PageControl1;
    TListaCamposDiseno* LBDisponible;
    TListaCamposDiseno* LBSeleccionado;
    QTableWidget* StringGrid;
    QComboBox* ListaCamposFiltros;
    QComboBox* Operador;
    QLineEdit* Valor;
    QPushButton* pbAgregar;
    QPlainTextEdit* MemoFiltros;
    TDBGrid* DBGrid1;
    QCheckBox* FormatoFicha;
    QSpinBox* NumeroColumnasFicha;
    QCheckBox* SepararPorPaginas;
    QSpinBox* NumeroLineasMemoFicha;
    QCheckBox* cbApaisado;
    QComboBox* cbTamanio;
    QCheckBox* VisualizacionPrevia;
    QCheckBox* cbClasificado;
    QCheckBox* LimitarPalabras;
    QPushButton* pbConforme;
    QPushButton* pbSalir;

    // Page indexes of PageControl1.
    enum { PaginaSeleccion = 0, PaginaDesdeHasta = 1, PaginaFiltros = 2, PaginaAjustar = 3 };

public slots:
    void NombreFormatoChange();
    void pbGuardarClick();
    void pbGuardar2_ComoClick();
    void pbEliminarClick();
    void pbRestablecer_StandardClick();
    void pbFontClick();
    void pbDatabase_TablaLogicaClick();
    void pbAgregarClick();
    void pbConformeClick();
    void pbSalirClick();
    void FormatoFichaClick();
    void BorrarFiltros1Click();
    void DeseleccionarTodos1Click();
    void SeleccionarTodos1Click();
    void PageControl1Change(int pagina);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CargarFormato(bool estandar = false);
    void MostrarDiseno();
    void LeerControles();
    void ListaARejilla();
    void RejillaALista();
    void MostrarRejilla();
    void OcultarCamposNoVisiblesUsuario();
    void Soltar(TListaCamposDiseno* destino, QListWidget* origen);
    bool EntrarAjustar();

    TDisenoListado m_diseno;
    TDataSource* DSAjustar;
    int m_paginaActual = PaginaSeleccion;
    bool m_cargando = false;
};

// The designer of the run, created on first use.
TfGENECPRO& VentanaListadoProgramable();
extern TfGENECPRO* fGENECPRO;
