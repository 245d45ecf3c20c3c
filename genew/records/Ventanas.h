#pragma once
// The record tools' windows over their units: the record filter window
// fGENEFILT (TFiltroRegistros), the window that copies records to other
// companies and picks the companies of a consolidation fGENECOPI, and the
// general search window fGENEBUSG (the search statements of Busqueda.h).
#include "genew/records/CopiaEmpresas.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class QAction;
class TADOQuery;
class TClientDataSet;
class TStatusBar;
class TDataSet;
class TFiltroRegistros;
class TQZLTable;

class TfGENEFILT : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEFILT(QWidget* parent = nullptr);
    ~TfGENEFILT() override;
    // Shows the window for the dataset and applies the chosen condition.
    void FiltrarRegistros(TDataSet* Tabla);

    QComboBox* ListaCampos;
    QComboBox* Operador;
    QLineEdit* Valor;
    QPlainTextEdit* MemoFiltros;
    QComboBox* EditDescripcionFiltro;

    void pb_AgregarClick();
    void pbRestablecerClick();
    void GuardarClick();
    void GuardarComoClick();
    void EliminarClick();
    void EditDescripcionFiltroClick();

private:
    void MostrarGuardados();
    std::unique_ptr<TFiltroRegistros> m_filtro;
};

class TfGENECOPI : public QDialog {
    Q_OBJECT
public:
    explicit TfGENECOPI(QWidget* parent = nullptr);
    // Copies the active records of the table (and, for each header record,
    // of its line tables) to the companies chosen; "SinPreguntar" skips the
    // two questions.
    void CopiarRegistrosAOtrasEmpresas(TQZLTable* Tabla, const QString& Opciones = QString());
    void CopiarRegistrosAOtrasEmpresasCabLin(TQZLTable* Tabla1, TQZLTable* Tabla2);
    void CopiarRegistrosEmpresas(TQZLTable* Cabecera, const QList<TQZLTable*>& Lineas, const QString& Opciones);
    // The codes of the companies chosen for a consolidation, Null for none.
    QVariant SeleccionarEmpresasAConsolidar();

    QLabel* LabelLista;
    QListWidget* ListaEmpresas;
    QLineEdit* EditEmpresaOrigen;
    QRadioButton* AgregarYSustituir;
    QRadioButton* Agregar;
    QRadioButton* Sustituir;
    QCheckBox* MantenerConsistencia;
    QWidget* PanelEmpresaOrigen;
    QWidget* PanelMetodo;
    // The codes in list order: 0 for "Todas", then each company listed.
    QList<int> CodigosEmpresas;
    // The chosen codes (all of them when "Todas" is chosen), in list order.
    QList<int> EmpresasElegidas() const;

private:
    void Llenar(const QList<copiaempresas::Empresa>& Empresas);
};

class TfGENEBUSG : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEBUSG(QWidget* parent = nullptr);
    ~TfGENEBUSG() override;
    // Runs the window modally on a table, view or table function; the result
    // text (key values a line, or name=value lines for a view), empty when
    // cancelled.
    QString BusquedaGeneral(const QString& NombreTabla, const QString& Filtro, const QString& Opciones);
    void ConmutarATipoBusqueda(const QString& Tipo);
    void pbBuscarClick();
    // The per-field filter editor and the settings editor.
    void pbFiltrarClick();
    void pbConfigurarClick();
    // The statement of the last search.
    QString UltimaSentencia;

    QString CamposVisibles;
    // The search and tool panels ("Simplificada" hides them for one search).
    QWidget* PanelBuscar;
    QWidget* PanelToolBar;
    QLineEdit* TextoABuscar;
    QPushButton* pb_ConmutarBusqueda;
    QLabel* lbTipoBusqueda;
    QTableWidget* DBGrid1;
    QStringList ListaCampos;
    QString FiltroCampos;
    QString FiltroCamposInicial;
    QString NombreTabla;
    QString FiltroRestrictivo;
    QString NumeroMaximoRegistros = QStringLiteral("100");
    QString TiempoEspera = QStringLiteral("5");
    QString ModalidadPorDefecto = QStringLiteral("Auto");
    QString CfgModalidadBusqueda = QStringLiteral("Comprehensiva");
    QString MostrarResultadosSiempre = QStringLiteral("NO");
    QString FormatoRejilla = QStringLiteral("Auto");  // or "Personalizado"
    // The saved column layout: "field width" per column in display order.
    QStringList CfgDBGridColumns;
    QString CfgBusquedaLimitada;
    bool DBGrid1Modificado = false;
    // The settings of the current object, kept per user (DatosBusquedaG).
    QString TextoConfiguracion() const;
    void LeerConfiguracionBusqueda();
    void GuardarConfiguracionBusqueda();
    // The grid's columns as they stand: "field width" in display order.
    QStringList DisposicionRejilla() const;
    // F2: the field of a limited search (the index "Clave2", or one chosen).
    void SeleccionarCampoLimitada();
    void LimpiarBusqueda();
    void pbImprimirClick();
    void pbAyuda_BusquedaGeneralClick();
    // F2 and the keys of the program's windows; true when one was used.
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Modificadores);
    // The cells with a filter value or a word of the text, coloured.
    void Colorear();
    // The rows of the last search, for the listing.
    TClientDataSet* ClientDataSet1;
    QPushButton* pbImprimir;
    QPushButton* pbAyuda_BusquedaGeneral;
    // The ellipsis of the current memo cell: the text viewer, read-only, on
    // the row and field of that cell.
    void DBGrid1EditButtonClick();
    // The ellipsis button shown on the current cell while it is a memo cell.
    QToolButton* BotonMemo() const { return m_botonMemo; }
    // A click on a column's title sorts the result by it, ascending and
    // descending in turn; only a result that came sorted (several fields
    // shown), never by a memo.
    void DBGrid1TitleClick(int Columna);
    // The direction of the next title click: "Ascendente" or "Descendente".
    QString ProximaOrdenacion = QStringLiteral("Ascendente");

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void AplicarDisposicion();
    void LlenarFilas();
    void MostrarBotonMemo();
    QStringList m_columnas;
    QList<QStringList> m_filas;
    QList<bool> m_memo;  // per column: a memo field
    QList<bool> m_decimal;
    QToolButton* m_botonMemo = nullptr;
    QString m_tipoObjeto;
};

// The classic search window: the values of an index's fields (or one
// field), compared approximately, as prefixes or anywhere. The rows stay in
// Query1 until a choice or the closing, so that the grid's pop-up menu can
// filter them by value and list them.
class TfGENEBUSQ : public QDialog {
    Q_OBJECT
public:
    explicit TfGENEBUSQ(QWidget* parent = nullptr);
    ~TfGENEBUSQ() override;
    // Shows the window on a table; the chosen record's key lines, empty when
    // cancelled.
    QString Buscar(const QString& Tabla, const QString& FiltroLlamador, const QString& PosicionActual);
    void pbBuscarClick();
    void pbConformeClick();
    // The window's keys (Ctrl+1..9, F2, F3, F4, Ctrl+L); true when one was used.
    bool FormKeyDown(int Key, Qt::KeyboardModifiers Modificadores);
    // The grid's pop-up menu: filters by the current column's value ("=",
    // ">=", "<="), from-to, cancelling them, the small font.
    void FiltrarRegistrosporValorClick(const QString& Operador);
    void FiltrarRegistrosporValoresDesdeHastaClick();
    void CancelarFiltrosClick();
    void LetraPequenaClick();
    void ListadoProgramableClick();
    void ActualizarStatusBar();
    // Shows or hides the options by the button; the first time (no search
    // fields yet) it fills them from the table and the user's preference.
    void pbConfigurar_PersonalizarBusquedaClick();
    void MostrarCamposMemoClick();

    QLineEdit* DatoABuscar;
    QPushButton* pbConforme;
    QPushButton* pbConfigurar_PersonalizarBusqueda;
    QWidget* PanelPersonalizarBusqueda;
    TStatusBar* StatusBar1;
    QComboBox* ListaCamposBusqueda;
    QRadioButton* BusquedaAproximada;
    QRadioButton* BusquedaParcial;
    QRadioButton* BusquedaFonetica;
    QComboBox* NumeroMaximoRegistros;
    QCheckBox* ResultadosOrdenados;
    QCheckBox* MostrarCamposMemo;
    QTableWidget* DBGrid1;
    QAction* LetraPequena;
    TADOQuery* Query1;
    QString NombreTabla, Filtro, CamposVisibles, Resultado, UltimaSentencia;
    int IndiceBusqueda = 0;  // the caller's search index (the window does not read it)
    QString FiltroManual;

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LlenarRejilla();
    void PrepararCampos();
    void Filtrar(const QString& Condicion);
    bool m_inicializando = false;
    QStringList m_columnas;
    QList<QStringList> m_filas;   // the cells as shown
    QList<QStringList> m_claves;  // the same values as the result gives them
    int m_tamanoFuenteNormal = 0;  // the grid's size before the small font
};

// The windows made when first asked for, living to the end of the program.
TfGENEFILT& VentanaFiltro();
TfGENECOPI& VentanaCopia();

extern TfGENEFILT* fGENEFILT;
extern TfGENECOPI* fGENECOPI;
extern TfGENEBUSG* fGENEBUSG;
extern TfGENEBUSQ* fGENEBUSQ;
