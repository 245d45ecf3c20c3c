#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The services the data module provides to the units below it: the
// framework's SQL services. The program entry installs them at start, before
// the service form opens its connections; test programs that link the data
// module do the same in their support.
void InstalarServiciosModuloDatos();
// The data module's answers to the framework's window conventions (rights,
// user configuration, stored formats, windows by form name); installed with
// the SQL services.
void InstalarServiciosVentanas();
// Who opens the custom-report runner on a report chosen in a menu (the
// runner's unit, above this one, registers itself at start).
void RegistrarAperturaInformes(std::function<void(const QString&)> Apertura);
// Who shows a chart described by its two texts (the chart window's unit,
// above this one, registers itself at start).
void RegistrarAperturaGraficos(std::function<void(const QString&, const QString&)> Apertura);
// Who toggles voice dictation on F7 (the dictation's unit, above this one,
// registers itself at start).
void RegistrarDictado(std::function<void(QWidget*)> Conmutar);
// Who starts the assistant's warm-up (key, model, core files) at the main
// window's first activation (the assistant's unit registers itself at start).
void RegistrarPreparacionAlmacenIA(std::function<void(const QString&, const QString&, const QStringList&)> Preparar);
// What opens the runner of a stored user query chosen under "Adicional".
void RegistrarAperturaConsultas(std::function<void(const QString&)> Apertura);
// The application incident log (INCAPLIC) behind the framework's incidents,
// written while the general data module exists; installed with the SQL
// services.
void InstalarServiciosIncidencias();
// Word documents filled and read in-process (.docx, .odt) for the document
// program's stand-in; installed with the SQL services.
void InstalarDocumentosWord();
