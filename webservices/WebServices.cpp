/*
 * Calls Initialization on the units listed in VOSKELT_BINDING_UNITS.
 */
#include "webservices/WebServices.h"

#include "webservices/BindingUnits.h"

void InitializeWebServiceBindings()
{
#define VOSKELT_INITIALIZE_UNIT(Unit) Unit::Initialization();
    // Units absent from the list are not initialized here.
    VOSKELT_BINDING_UNITS(VOSKELT_INITIALIZE_UNIT)
#undef VOSKELT_INITIALIZE_UNIT
}
