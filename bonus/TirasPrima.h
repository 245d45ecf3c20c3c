#pragma once
// The bonus strips as a unit without windows: the definition text of the
// strip table, the bono statement of the per-bono kind and the two fills
// (one strip per bono, or per operator and day). The window TfPRIMLPRI
// creates the table, runs a fill and hands the table to the print engine.
#include <QString>
#include <functional>

class TDataSet;
class TQZLTable;

struct RangosTirasPrima {
    QString DesdeOperario = QStringLiteral("0"), HastaOperario = QStringLiteral("9999");
    QString DesdeFecha, HastaFecha;
    QString DesdeBono = QStringLiteral("0"), HastaBono = QStringLiteral("999999999");
};

// The table definition ("Tabla Temporal" and one line a column, CR/LF
// between lines, the index line last without one).
QString DefinicionTablaTiras(bool PorBono);
QString SentenciaTirasPorBono(const RangosTirasPrima& r);

// The time and amount columns of a work type; empty for other types.
struct ColumnasTipoTrabajo {
    QString Tiempo, Importe;
};
ColumnasTipoTrabajo ColumnasDeTipo(const QString& TipoTrabajo);

// Empties a temporary table (all its rows) and re-reads it.
void VaciarTablaTemporal(TQZLTable& tabla);
// Drops a temporary table; failures are of no use to anyone and are ignored.
void EliminarTablaTemporal(TQZLTable& tabla);

// Copies every field of `origen` that `destino` has under the same name.
void CopiarCamposCoincidentes(TDataSet& origen, TDataSet& destino);

// One strip per bono of `bonos` (read from its first row). `NombreOperario`
// answers an operator's name (empty when missing); `Cancelado` is asked
// before each bono and stops the fill.
void LlenarTirasPorBono(TDataSet& tiras, TDataSet& bonos, const std::function<QString(int)>& NombreOperario,
                        const std::function<bool()>& Cancelado = {});

// One strip per operator and day: `operarios` holds the operators of the
// range; `BonosOperario` gives each one's bonos of the date range in the
// order of date and time (the dataset is read from its first row).
void LlenarTirasPorDia(TDataSet& tiras, TDataSet& operarios, const std::function<TDataSet*(int)>& BonosOperario,
                       int DesdeBono, int HastaBono);
