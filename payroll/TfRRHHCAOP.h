#pragma once
// "Maestro de Calendarios de Operario": one operator's month as a grid of
// days (own days over the company calendar), the day editing, deletions, the
// day incidences, the generation of month calendars for a range and the
// affiliation file of the shown operator. The work is calendarioop's.
#include "payroll/CalendarioOperario.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QStatusBar;
class QTableWidget;
class QToolButton;
class TColumn;
class TDataSet;
class TDataSource;
class TQZLDBGrid;
class TQZLTable;

class TfRRHHCAOP : public QWidget {
    Q_OBJECT
public:
    // Set by the opener before it creates the window; read once.
    struct Presets {
        int CodigoOperario = 0, OperarioMaestro = 0, Ano = 0, Mes = 0, CodigoCalendario = 0;
    };
    static Presets Preset;

    explicit TfRRHHCAOP(QWidget* parent = nullptr);
    ~TfRRHHCAOP() override;

    TQZLTable *IncidenciasCalendario = nullptr;
    TDataSource* DSIncidenciasCalendario = nullptr;
    QLineEdit *EditEjercicio = nullptr, *EditMes = nullptr, *EditOperario = nullptr, *EditNombreOperario = nullptr;
    QWidget *SpinEjercicio = nullptr, *SpinMes = nullptr, *SpinOperario = nullptr, *P4 = nullptr, *PanelSuperior = nullptr;
    QPushButton *pbEliminar_AnoActual = nullptr, *pbEliminar_MesActual = nullptr, *pbSalir = nullptr;
    QComboBox *EditSituacion = nullptr, *EditNumeroHorario = nullptr;
    QLabel *LabelSituacion = nullptr, *LabelHorario = nullptr;
    QToolButton *pbGenerar_Calendario = nullptr, *pbEditar = nullptr, *pb_Trabajados = nullptr, *pb_Laborables = nullptr,
                *pb_Festivos = nullptr, *pb_Vacaciones = nullptr, *pb_Puente = nullptr, *pb_Permiso = nullptr,
                *pbTGSS_FicheroAFI = nullptr, *pbZoom = nullptr;
    QTableWidget* SGrid = nullptr;
    TQZLDBGrid* DBGrid1 = nullptr;
    QMenu* PopupDia = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    int CodigoOperario = 0, AnoCalendario = 1, MesCalendario = 1, CodigoCalendario = 0;
    QColor ColorCalendarioEmpresa, ColorCalendarioOperario;
    calendarioop::Modo modo = calendarioop::Modo::Otro;
    calendarioop::ModeloMes Modelo;  // what the grid draws

    void CargarMes();
    void SGridDrawCell(QPainter& p, int Columna, int Fila, const QRect& Rect);
    void SGridSelectCell(int Columna, int Fila);
    // The incidence handlers (the grid calls them; tests too).
    void IncidenciasCalendarioNewRecord(TDataSet* DataSet);
    void IncidenciasCalendarioCalcFields(TDataSet* DataSet);
    void DBGrid1ColExit();
    void DBGrid1EditButtonClick();
    void DBGrid1DrawColumnCell(QPainter& Canvas, const QRect& Rect, int DataCol, TColumn* Column, const QVariant& Valor);
    static QColor ColorDeCampo(int Color);
    void BuscarDatosDBEdit(const QString& Campo);
    static double TiempoIncidencia(TDateTime Inicio, TDateTime Final);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

public slots:
    void SpinEjercicioDownClick();
    void SpinEjercicioUpClick();
    void SpinMesDownClick();
    void SpinMesUpClick();
    void SpinOperarioDownClick();
    void SpinOperarioUpClick();
    void pbEliminarClick();
    void pbEliminarEjercicioClick();
    void EliminardiaClick();
    void pbMarcasClick();
    void pbZoomClick();
    void pbGenerar_CalendarioClick();
    void pbTGSS_FicheroAFIClick();
    void pbSalirClick();

private:
    bool TomarEdits();
    void Repintar();
    // The schedule list's place under the situation list (DELVARIS layout).
    void ColocarHorario();
    void AplicarRangoIncidencias();
    int filaSel = -1, columnaSel = -1;
};

extern TfRRHHCAOP* fRRHHCAOP;
