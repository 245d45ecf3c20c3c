// TEMPORARY: empty stand-ins for the framework's main-window operations,
// replaced by their implementations at merge.
#include "genew/framework/TfGENEINIC.h"

// Defines main-window operations that have no effect: the void methods return at once without
// reading their arguments, so a null widget, menu or label changes nothing, and
// ApplicationOnMessage answers false whatever object and event it is given.
void TfGENEINIC::ConfigurarForm(QWidget*, const QString&) {}
void TfGENEINIC::SetFormDimensionStd(QWidget*, const QString&) {}
void TfGENEINIC::MainFormActivateStandard(QWidget*) {}
void TfGENEINIC::RebuildMainMenu(QMenuBar*) {}
void TfGENEINIC::PersonalizarMenuUsuario(const QString&, const QString&, QMenuBar*) {}
void TfGENEINIC::FormCloseMenu(QWidget*, QObject*, QCloseEvent*) {}
void TfGENEINIC::CierraFormsAplicacion() {}
void TfGENEINIC::AbrirMiDashboard() {}
void TfGENEINIC::AsignarBackgroundTema(QWidget*) {}
void TfGENEINIC::AsignarLogoEmpresa(QLabel*, const QString&) {}
bool TfGENEINIC::ApplicationOnMessage(QObject*, QEvent*) { return false; }
void TfGENEINIC::ConfiguracionPersonalManager() {}
