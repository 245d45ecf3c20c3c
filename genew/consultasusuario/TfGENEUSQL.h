#pragma once
// The runner of a stored user query (fGENEUSQL): asks for the values of its
// variables in a panel, runs it against the company database and shows a
// query's rows in a grid that can be filtered, edited, saved, printed and
// exported; a process is run and its completion reported.
#include "genew/informes/EjecucionInforme.h"
#include "platform/data/RecordSet.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class TClientDataSet;
class TQZLDataSource;
class TQZLDBGrid;
class TQZLQuery;

class TfGENEUSQL : public QWidget {
    Q_OBJECT
public:
    explicit TfGENEUSQL(QWidget* parent = nullptr);
    ~TfGENEUSQL() override;

    QString SentenciaSQL;
    QString Instrucciones;
    bool EsPrimeraConsulta = true;
    bool EsConsultaInteractiva = false;
    QList<QLabel*> lbParametros;
    QList<QLineEdit*> edParametros;

    QFrame* PanelBotones = nullptr;
    QPushButton* pbEjecutar = nullptr;
    QPushButton* pbEditar = nullptr;
    QPushButton* pbGuardar_Cambios = nullptr;
    QPushButton* pbImprimir = nullptr;
    QPushButton* pbImprimir2_Apaisado = nullptr;
    QPushButton* pbExportar = nullptr;
    QPushButton* pbExcel_Exportar = nullptr;
    QPushButton* pbImportar = nullptr;
    QPushButton* pbFont = nullptr;
    QPushButton* pbSalir = nullptr;
    QFrame* PanelParametros = nullptr;
    QLabel* LBPanelParametros = nullptr;
    QFrame* PanelParametrosInterno = nullptr;
    QPushButton* pbAplicar = nullptr;
    QFrame* Separador = nullptr;
    QFrame* PanelGrid = nullptr;
    TQZLDBGrid* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    TQZLQuery* QryConsultasSQL = nullptr;
    TClientDataSet* ClientDataSet1 = nullptr;
    TQZLDataSource* DataSource1 = nullptr;

    // Loads and runs the stored query of that description (its caption may
    // be a translation). A description the current user may not run runs
    // nothing.
    void EjecutarConsultaSQL(const QString& Descripcion);
    // Builds the variable panel; does not run the statement.
    void EjecutarConsultaInteractiva(const QString& Sentencia, const QString& Opciones);
    // Runs the statement with the panel's values: empty on success, else
    // "Error: No ha sido posible realizar la consulta SQL".
    QString EjecutarConsulta(const QString& Sentencia, const QString& Opciones);
    // The window itself, or its frame in the main window's area.
    QWidget* Ventana();
    // The window closed itself (a process done, a failed run without panel).
    bool Cerrada() const { return m_cerrada; }

public slots:
    void pbEjecutarClick();
    void pbEditarClick();
    void pbGuardar_CambiosClick();
    void pbImprimirClick(bool Apaisado);
    void pbExportarClick();
    void pbExcel_ExportarClick();
    void pbImportarClick();
    void pbFontClick();
    void pbSalirClick();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QString ObtenerDescripcionOriginal(const QString& Caption);
    bool ValidarValoresParametros(QStringList& Valores);
    void AplicarInstruccionesRejilla(const QString& Opciones);
    void ActivarModificacionDatos();
    void CerrarVentana();
    void DBGrid1EditButtonClick();
    void ColocarPanelInterno();
    bool m_cerrada = false;
    QList<TVariableInforme> m_variables;
    bool m_puedeModificar = false;
    // The result as read: what saving compares the edited rows with.
    TRecordSetPtr m_leido;
};

// Opens the runner on a stored query as a child window of the main window,
// created minimized (in the tabbed mode, in its tab as every window there),
// its access logged ("Create"), and runs the query. The
// window may have closed itself again (null then).
TfGENEUSQL* AbrirConsultaUsuario(const QString& Descripcion);
