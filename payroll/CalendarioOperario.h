#pragma once
// An operator's own calendar (CALENOPE) without the window: the program-name
// modes, the month's cells as the day grid draws them, the day editing, the
// deletions and the generation of the days an employee's contracts cover.
// The operator calendar window (TfRRHHCAOP) drives it.
#include "attendance/CalendarioAnual.h"
#include "platform/core/TDateTime.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace calendarioop {

// The suite's programs that change the window, tested in this order.
enum class Modo { Braquen, Fendolt, Golmars, Delvaris, Otro };
Modo ModoPrograma();

// What a mode shows and allows.
struct Configuracion {
    bool TiposDiaActivos, GenerarVisible, GenerarActivo, AFIVisible, SituacionVisible, HorarioVisible,
        HorarioBajoSituacion, ColumnaColorVisible;
};
Configuracion ConfiguracionModo(Modo m);

// The abbreviation drawn for a situation; empty for an unknown one.
QString AbreviaturaSituacion(const QString& Situacion);

// One day row of either calendar.
struct Dia {
    QString EsDiaTrabajado, EsDiaFestivo, EsDiaVacaciones, EsDiaPermiso, EsDiaPuente, Situacion;
    int NumeroHorario = 0;
};

// A day cell as the grid draws it.
struct Celda {
    QString Texto;  // the day number, empty outside the month
    bool Propio = false, Empresa = false;  // own day (light yellow), company day (white)
    QList<calendario::Marca> Marcas;       // day-type letters, by mode
    QString Abreviatura;                   // own days: the situation's, right-aligned
    QString Horario;                       // the schedule number, right-aligned, when the mode shows it
    bool Hoy = false;
};

// The shown month of one operator: its cells, read once per load.
class ModeloMes {
public:
    void Cargar(Modo m, int CodigoOperario, int CodigoCalendario, int Ano, int Mes);
    Celda CeldaEn(int Fila, int Columna) const;  // rows 1..6, columns 0..6
    QDate FechaCelda(int Fila, int Columna) const;  // invalid for an empty cell
    std::optional<Dia> Propio(const QDate& d) const;
    std::optional<Dia> Empresa(const QDate& d) const;

private:
    Modo modo = Modo::Otro;
    int ano = 1, mes = 1;
    QStringList celdas;
    QHash<QDate, Dia> propios, empresa;
};

// Reads the own and the company days of a range.
QHash<QDate, Dia> LeerDias(const QString& Tabla, const QString& CampoCodigo, int Codigo, const QDate& Desde,
                           const QDate& Hasta);

// The day-type toggles as they stand.
struct Botones {
    bool Tr = true, La = true, Fe = false, Va = false, Pu = false, Pe = false;
};

// A click on a day while editing is on: the own row is created or changed
// by mode. Empty when posted, else the warning to show (a warning may also
// come with a posted row: the schedule refused on a free day).
QString EditarDia(Modo m, int CodigoOperario, int CodigoCalendario, const QDate& Fecha, const Botones& b,
                  int HorarioElegido, const QString& Situacion);

// The deletions, statements with number literals only.
QString SentenciaBorrarDia(int CodigoOperario, int Ano, int Mes, int Dia);
QString SentenciaBorrarMes(const QString& Tabla, int CodigoOperario, int Ano, int Mes);
QString SentenciaBorrarAno(const QString& Tabla, int CodigoOperario, int Ano);

// The generation of one employee's own days over a range (BRAQUEN and
// DELVARIS only): each employee's days all or nothing. Warns through the
// shared message helpers; Progreso sees the status text of every day.
class Generador {
public:
    int CodigoCalendario = 0;
    std::function<void(const QString&)> Progreso;
    // False when the employee's days were not written (the warning given).
    bool GeneraCalendarioOperario(int CodigoOperario, const QDate& Desde, const QDate& Hasta, const QString& Situacion);
};

}  // namespace calendarioop
