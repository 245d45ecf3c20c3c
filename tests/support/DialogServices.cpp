// Linked into the test programs that link the dialogs but not the whole
// program: the services lower layers ask of higher ones, as far as the
// dialogs go, are installed before any test runs, as the program entry
// installs them at start.
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/dialogs/VentanasDialogos.h"
#include "genew/framework/Mensajes.h"

namespace {

const bool instalados = [] {
    InstalarAvisosFramework();
    InstalarServiciosModuloDatos();
    InstalarServiciosImpreso();
    InstalarVentanasDialogos();
    return true;
}();

}  // namespace
