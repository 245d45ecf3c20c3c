// The services lower layers ask of higher ones, installed before any test
// runs as the program entry installs them (no dialogs: questions go to the
// scripted user).
#include "genew/datamodule/ServiciosModulo.h"
#include "genew/datamodule/ServiciosImpresion.h"
#include "genew/framework/Mensajes.h"

namespace {

const bool instalados = [] {
    InstalarAvisosFramework();
    InstalarServiciosModuloDatos();
    InstalarServiciosImpreso();
    return true;
}();

}  // namespace
