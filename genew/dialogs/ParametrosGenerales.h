#pragma once
// The rules of the company's general parameters window (TfGENEPARA) without
// the window: the defaults of a new row, the number templates, the checks of
// a save and the texts its two settings editors open with.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDataSet;

namespace parametros {

// field = value pairs of a new row (Opciones empty) or, with "PlantillasExt",
// only the extended number templates. A null value empties the field.
QList<QPair<QString, QVariant>> ValoresPorDefecto(const QString& Opciones, const QString& PlantillaStd);
// Writes them into the current record of a dataset in edit or insert state.
void AsignarValoresPorDefecto(TDataSet* Tabla, const QString& Opciones, const QString& PlantillaStd);

// The base currency of a company that has none, so that money keeps its
// decimals from the first start: a company whose MONEDA is empty gets the
// euro (code 1, "EUR", 2 decimals, rate 1), and a parameter row that names
// no base or euro currency names it (a company without the row names it
// when the row is made: MonedaUnica). A company that keeps currencies is
// left alone. All or nothing, on the company's connection; answers whether
// anything was written.
bool InstalarMonedaBase();
// The code of the company's one currency; 0 when it has none or several.
int MonedaUnica();

// The five default lines of the extended number templates, CR/LF separated.
QString PlantillasExtPorDefecto();
// Template n's current format and words (the text before and after the
// first blank of its line).
QPair<QString, QString> LeerPlantilla(const QString& PlantillasExt, int n);
// The text with template n's line set to the answers, blanks removed (added
// at the end when missing).
QString ConfigurarPlantilla(const QString& PlantillasExt, int n, const QString& Plantilla, const QString& Campos);

// False for a PDF resolution from 1 to 71 (0 or empty pass).
bool ResolucionPDFValida(const QVariant& Resolucion);
// The template in use after a save: the standard one, or "#,###.##".
QString PlantillaEnUso(const QString& PlantillaNumericaStd);
// The margin edits are enabled exactly under the mode "Simple".
bool MargenesActivos(const QString& ModoMargenBeneficio);

// The settings editors' default lines and per-key value lists.
QString PlantillaCfgCorreoElectronico();
QString OpcionesCfgCorreoElectronico();
QString PlantillaCfgIAG();
QString OpcionesCfgIAG();

// The keys whose values are secrets: shown masked, kept unless retyped.
QStringList ClavesSecretas();
QString Mascara();
// The lines with every non-empty secret value replaced by the mask.
QString OcultarSecretos(const QString& Lineas);
// The edited lines with every secret still masked given back its value of
// the original lines.
QString RestaurarSecretos(const QString& Editadas, const QString& Originales);

}  // namespace parametros
