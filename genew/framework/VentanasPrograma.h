#pragma once
// The program's windows as a user meets them: Qt's own dialogs in Spanish,
// and a window that closes with its frame.
class QWidget;

// Qt's own texts (the file, print and colour dialogs, the standard buttons)
// in Spanish, from the system's Qt translations (Debian's Qt translation
// files): installed once on the application; false when they are missing.
bool InstalarTraduccionesQt();

// Closes a program window: its frame when it is a child window of the main
// form (closing the window alone would leave an empty frame or tab behind),
// else the window itself. The close query of the window runs either way.
void CerrarVentanaPrograma(QWidget* Ventana);
