#pragma once
// The calendar master "Maestro de Calendarios": one company calendar, year
// and month at a time as a month grid; a click stamps a day with the day
// type of the toggles and the chosen schedule; years are created, deleted and
// copied whole (calendario:: holds the work without the window).
#include "attendance/CalendarioAnual.h"
#include "platform/core/Seam.h"

#include <QVariant>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPushButton;
class QTableWidget;
class QToolButton;
class TQZLTable;
class TDataSet;

// The record search of the calendar (the row chosen: its key values, Null
// when cancelled). Plain: the general search of the record tools.
class BusquedaCalendario {
public:
    virtual ~BusquedaCalendario() = default;
    virtual QVariant BuscarRegistro(TQZLTable* Tabla);
};

class TfNOMICALE : public QWidget {
    Q_OBJECT
public:
    explicit TfNOMICALE(QWidget* parent = nullptr);
    ~TfNOMICALE() override;

    TQZLTable *Calendario = nullptr, *Calendario2 = nullptr, *Horario = nullptr;
    QLineEdit *EditEjercicio = nullptr, *EditCalendario = nullptr, *EditHorasVacaciones = nullptr, *EditMes = nullptr,
              *EditHorasCalendario = nullptr;
    QWidget *SpinEjercicio = nullptr, *SpinCalendario = nullptr, *SpinMes = nullptr, *PanelTiposDia = nullptr,
            *PanelControl = nullptr;
    QLabel* LabelHorario = nullptr;
    QComboBox* EditNumeroHorario = nullptr;
    QToolButton *pb_Trabajados = nullptr, *pb_Laborables = nullptr, *pb_Festivos = nullptr, *pb_Vacaciones = nullptr,
                *pb_Puente = nullptr, *pbDuplicar = nullptr, *pbDuplicar2_Masiva = nullptr,
                *pbAceptar_HorasVacaciones = nullptr;
    QPushButton *pbNuevo = nullptr, *pbEliminar = nullptr, *pbSalir = nullptr;
    QTableWidget* SGrid = nullptr;
    QMenu* Ficha = nullptr;

    int CodigoCalendario = 1, AnoCalendario = 1, MesCalendario = 1;
    bool CreandoCalendario = false;
    bool ProgramaTiposDia = false, ProgramaNominas = false;

    // The day of a cell (row 1..6, column 0..6), found in Calendario; the
    // table is left on it.
    bool BuscarDia(int Columna, int Fila);
    void RellenarMes(int Codigo, QObject* Sender, const QDate& Fecha);
    double LeerHorasCalendario(int Codigo) const;
    double LeerHorasVacaciones(int Codigo) const;
    void SGridDrawCell(QPainter& p, int Columna, int Fila, const QRect& Rect);
    void SGridSelectCell(int Columna, int Fila);
    int HorarioElegido() const;

public slots:
    void SpinEjercicioDownClick();
    void SpinEjercicioUpClick();
    void SpinMesDownClick();
    void SpinMesUpClick();
    void SpinCalendarioDownClick();
    void SpinCalendarioUpClick();
    void pbNuevoClick();
    void pbEliminarClick();
    void pbCopiar2_DuplicarClick();
    void pbDuplicar2_MasivaClick();
    void pbAceptar_HorasVacacionesClick();
    void BuscarClick();
    void pbSalirClick();
    void Cerrar1Click();
    void AgregarClick();
    void Eliminar1Click();
    void IralPaneldeControl1Click();
    void BuscarDatosDBEdit(QObject* Sender);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void CalendarioAfterPost(TDataSet*);
    void MostrarMes();
    void Duplicar(int Desde, int Hasta, QObject* Sender);
    calendario::Botones EstadoBotones() const;
};

extern TfNOMICALE* fNOMICALE;
