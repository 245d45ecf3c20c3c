#pragma once
// The SQL console (fGENECSQL, "Consultas SQL"): statements written against a
// database of the installation, run, looked at and edited in a grid, sorted,
// filtered, printed, exported, drawn as a chart, asked of the AI assistant
// and stored as user queries (FILTRO rows of kind "SQL").
#include "genew/consola/ConsolaSQL.h"

#include <QPoint>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class TDataSource;
class TQZLDBGrid;
class TQZLQuery;

class TfGENECSQL : public QWidget {
    Q_OBJECT
public:
    explicit TfGENECSQL(QWidget* parent = nullptr);
    ~TfGENECSQL() override;

    QString ListaInstrucciones;
    QString NombreBaseDatos;
    bool EstaMoviendoPanelInserciones = false;
    QPoint PosicionInicialMouse;
    QPoint PosicionInicialPanel;

    QComboBox* EditDescripcionFiltro = nullptr;
    QPlainTextEdit* SentenciaSQL = nullptr;
    TQZLQuery* QryConsultasSQL = nullptr;
    TDataSource* DataSource1 = nullptr;
    TQZLDBGrid* DBGrid1 = nullptr;
    QFrame* PanelDescripcion = nullptr;
    QFrame* PanelSentencia = nullptr;
    QFrame* PanelInserciones = nullptr;
    QListWidget* LBComandosSQL = nullptr;
    QListWidget* LBOperacion = nullptr;
    QListWidget* LBTablas = nullptr;
    QListWidget* LBCampos = nullptr;
    QMenu* PopupMenuVentana = nullptr;
    QMenu* PopupMenuGrid = nullptr;

    QPushButton* pbEjecutar = nullptr;
    QPushButton* pbEditar = nullptr;
    QPushButton* pbGuardar_Filtro = nullptr;
    QPushButton* pbGuardar2_FiltroComo = nullptr;
    QPushButton* pbEliminar_Filtro = nullptr;
    QPushButton* pbDatabase_Cambiar = nullptr;
    QPushButton* pbFont = nullptr;
    QPushButton* pbImprimir = nullptr;
    QPushButton* pbImprimir2_Apaisado = nullptr;
    QPushButton* pbRefrescar = nullptr;
    QPushButton* pbExportar = nullptr;
    QPushButton* pbImportar = nullptr;
    QPushButton* pbExcel = nullptr;
    QPushButton* pbGrid = nullptr;
    QPushButton* pbGrafico = nullptr;
    QPushButton* pbUsuarios_RestringirAcceso = nullptr;
    QPushButton* pbConfigurar_PersonalizarMenu = nullptr;
    QPushButton* pbCopiar_Configuracion = nullptr;
    QPushButton* pbCopiar2_AOtrasEmpresas = nullptr;
    QPushButton* pbIAG = nullptr;
    QPushButton* pbSalir = nullptr;

    // The description shown in the combo.
    QString DescripcionActual() const;

public slots:
    void pbEjecutarClick();
    void pbEditarClick();
    void pbGuardar_FiltroClick();
    void pbGuardar2_FiltroComoClick();
    void pbEliminar_FiltroClick();
    void pbDatabase_CambiarClick();
    void pbFontClick();
    void pbImprimirClick();
    void pbImprimir2_ApaisadoClick();
    void pbRefrescarClick();
    void pbExportarClick();
    void pbImportarClick();
    void pbExcelClick();
    void pbGridClick();
    void pbGraficoClick();
    void pbUsuarios_RestringirAccesoClick();
    void pbConfigurar_PersonalizarMenuClick();
    void pbCopiar_ConfiguracionClick();
    void pbCopiar2_AOtrasEmpresasClick();
    void pbIAGClick();
    void pbSalirClick();
    void EditDescripcionFiltroClick();
    void LBTablasClick();
    void LBTablasDblClick();
    void LBCamposDblClick();
    void LBOperacionDblClick();
    void LBComandosSQLDblClick();
    void DBGrid1TitleClick(int Columna);
    void CancelarFiltros1Click();
    void CancelarOrdenadoPor1Click();
    void BuscarRegistro1Click();
    void FiltrarRegistrosporValorClick(QObject* Sender);
    void FiltrarRegistrosporValoresDesdeHasta1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ConectarBaseDatos();
    void CargaLBCampos();
    void PosicionaPanelInserciones(QListWidget* Foco);
    void CargarSentencia();
    void ActivarModificacionDatos();
    void FusionarInstrucciones(const QStringList& Cambios);
    void EjecutarConsulta();
    void RellenarDescripciones(const QString& Mostrar);
    void AplicarFuente();
    void ConfigurarColumnas();
    void Imprimir(bool Apaisado);
    void PreguntarGuardar();
    void HabilitarSalidas(bool Exportar);
    // The row as read when it was loaded: storing writes over it only when
    // nobody changed it meanwhile.
    TSentenciaConsola m_leida;
};

// Builds the window (the menu's program launcher opens it by its form name).
void InstalarConsolaSQL();
