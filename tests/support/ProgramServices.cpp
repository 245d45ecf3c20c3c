// Linked into the test and benchmark programs that link the whole program:
// the program's services are installed before any test runs, as the program
// entry installs them at start. A test that wants a scripted service installs
// it over these for its scope.
#include "program/ServiciosPrograma.h"

namespace {

const bool instalados = [] {
    InstalarServiciosPrograma();
    return true;
}();

}  // namespace
