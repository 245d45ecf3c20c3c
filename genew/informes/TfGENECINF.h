#pragma once
// The custom-report designer (fGENECINF): one report at a time, its seven
// lists, the layout page (widths, page options), the statement shown as
// coloured HTML, and the tools to store, check, preview, export, import, give
// the report to users and place it in program menus.
#include "genew/informes/DefinicionInforme.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QMenu;
class QTabWidget;
class QTextBrowser;
class QWidget;

class TfGENECINF : public QWidget {
    Q_OBJECT
public:
    explicit TfGENECINF(QWidget* parent = nullptr);

    QLineEdit* edNombreInforme = nullptr;
    QListWidget* LBTablas = nullptr;
    QListWidget* LBColumnas = nullptr;
    QListWidget* LBRestricciones = nullptr;
    QListWidget* LBOrdenacion = nullptr;
    QListWidget* LBVinculos = nullptr;
    QListWidget* LBGrupos = nullptr;
    QListWidget* LBSumatorios = nullptr;
    QTableWidget* SGFormatoColumnas = nullptr;
    QMenu* PopMenuLB = nullptr;
    QWidget* PanelFormatoColumnas = nullptr;
    QRadioButton* FormatoColumnar = nullptr;
    QRadioButton* FormatoFicha = nullptr;
    QSpinBox* NumeroColumnasFicha = nullptr;
    QSpinBox* NumeroLineasMemoFicha = nullptr;
    QCheckBox* OrientacionApaisada = nullptr;
    QCheckBox* SepararPorPaginas = nullptr;
    QTextBrowser* WebBrowser1 = nullptr;
    QWidget* Regla = nullptr;  // millimetres of the sheet above the grid
    QTabWidget* PageControl = nullptr;
    QString MemoSentenciaSQL;
    QString UsuariosAutorizados;
    QString AplicacionesContenedoras;
    int PixelesPorMilimetro = 3;

    // The definition as the controls hold it.
    TDefinicionInforme Definicion() const;
    void CargarInforme(const QString& Nombre);
    bool GrabarInforme(const QString& Nombre, const QString& Opciones);
    bool InformeModificado() const;
    void ActualizarSentenciaSQL(const QString& Opciones);
    QString SentenciaSQLEnHTML(const QString& Sentencia) const;
    QString GenerarOpciones() const;
    QString GenerarFormatoColumnas() const;

public slots:
    void pbNuevoClick();
    void pbGuardarClick();
    void pbGuardar2_ComoClick();
    void pbEliminarClick();
    void pbValidar_InformeClick();
    void pbImprimirClick();
    void pbUsuarios_RestringirAUsuariosClick();
    void pbConfigurar_PersonalizarMenuClick();
    void pbCopiar_ConfiguracionClick();
    void pbCopiar2_AOtrasEmpresasClick();
    void pbExportarClick();
    void pbImportarClick();
    void pbAjustar_AutoClick();
    void pbSalirClick();
    void BuscarDatosDBEdit();
    void pbSubirLBClick();
    void pbBajarLBClick();
    void pbEliminarLBClick();
    void pbAgregarLBClick();
    void LBColumnasDblClick();
    void LBOrdenacionDblClick();
    void FormatoClick();
    void SGFormatoColumnasColumnMoved();

protected:
    // Closed by its frame or its tab, the window offers to store a changed
    // report as "Salir" does: its users and the menus it is placed on are
    // kept only with the report.
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QListWidget* lista(const QString& Nombre) const;
    QListWidget* listaDeBoton(QObject* Boton) const;
    void PonerDefinicion(const TDefinicionInforme& D);
    void LimpiarInforme();
    void ReconstruirRejilla();
    void AgregarTablas();
    void AgregarColumnasInforme();
    void AgregarRestriccion();
    void AgregarOrdenacion();
    void AgregarVinculo();
    void AgregarSumatorios();
    void AgregarGrupos();
    QStringList CamposTablas(bool ConTipo) const;
    QStringList Elegir(const QString& Titulo, const QStringList& Opciones, bool Multiple, bool Ordenada);
    QListWidget* m_ultimaLista = nullptr;
    bool m_conFormato = false;  // row 2 of the grid holds "Formato"
    bool m_saliendo = false;    // "Salir" asked already
};
