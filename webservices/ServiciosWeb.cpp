#include "webservices/ServiciosWeb.h"

#include "webservices/BindingUnits.h"  // generated: the units and their initializations

void RegistrarEnlacesServiciosWeb()
{
#define VOSKELT_INITIALIZE_UNIT(Unit) Unit::Initialization();
    VOSKELT_BINDING_UNITS(VOSKELT_INITIALIZE_UNIT)
#undef VOSKELT_INITIALIZE_UNIT
}
