// Each binding unit's registration: the calls it makes, in order, against the
// golden list kept beside the tests (tests/webservices/golden/<Unit>.txt), and
// the start-up registration done once.
#include "tests/webservices/BindingTestSupport.h"
#include "webservices/SerTPVVirtualConsulta.h"
#include "webservices/SerTPVVirtualEntrada.h"
#include "webservices/SerSENDING.h"
#include "webservices/SerSEUR.h"
#include "webservices/SerSEUR2.h"
#include "webservices/SerSEURPrint.h"
#include "webservices/SerTOURLINE.h"
#include "webservices/SerNACEX.h"
#include "webservices/SerASM.h"
#include "webservices/SerLANGARRI.h"
#include "webservices/SerDACHSERExpedicion.h"
#include "webservices/SerDACHSEREtiqueta.h"
#include "webservices/SerDACHSEREliminar.h"
#include "webservices/SWEBSecurity.h"
#include "webservices/SerDHLExpressRateBook.h"
#include "webservices/SerMRW.h"
#include "webservices/SerXPO.h"
#include "webservices/ServiciosWeb.h"

namespace {

// The name serves three ends: it picks the golden file (SerXPO gives golden/SerXPO.txt), it
// becomes the suffix of the test's name, and it is what a failure prints. GoogleTest accepts only
// letters, digits and underscores in such a suffix and wants each one unique, so the name must
// keep to that.
struct Unit {
    const char* name;
    bindingtest::RegisterFn registerTypes;
};
// GoogleTest finds this operator when it prints a parameter, so a failing case shows the unit's
// name instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Unit& u) { return os << u.name; }

class BindingRegistrationTest : public ::testing::TestWithParam<Unit> {};

TEST_P(BindingRegistrationTest, MakesTheCallsOfItsServiceInOrder)
{
    // RegistrationCalls runs the function against registries of its own, so the result depends
    // neither on what the global registries hold nor on the order in which the tests run.
    EXPECT_TRUE(bindingtest::MatchesGolden(QString::fromLatin1(GetParam().name),
                                           bindingtest::RegistrationCalls(GetParam().registerTypes)));
}

// A new unit needs a row here and a golden file of the same name. Until that file exists its test
// fails with "no golden file", unless the run is the one that writes it.
INSTANTIATE_TEST_SUITE_P(Units, BindingRegistrationTest,
                         ::testing::Values(Unit{"SerXPO", &SerXPO::RegisterTypes},
                                           Unit{"SerMRW", &SerMRW::RegisterTypes},
                                           Unit{"SerDHLExpressRateBook", &SerDHLExpressRateBook::RegisterTypes},
                                           Unit{"SerTOURLINE", &SerTOURLINE::RegisterTypes},
                                           Unit{"SWEBSecurity", &SWEBSecurity::RegisterTypes},
                                           Unit{"SerTPVVirtualEntrada", &SerTPVVirtualEntrada::RegisterTypes},
                                           Unit{"SerTPVVirtualConsulta", &SerTPVVirtualConsulta::RegisterTypes},
                                           Unit{"SerSENDING", &SerSENDING::RegisterTypes},
                                           Unit{"SerSEUR", &SerSEUR::RegisterTypes},
                                           Unit{"SerSEUR2", &SerSEUR2::RegisterTypes},
                                           Unit{"SerSEURPrint", &SerSEURPrint::RegisterTypes},
                                           Unit{"SerNACEX", &SerNACEX::RegisterTypes},
                                           Unit{"SerASM", &SerASM::RegisterTypes},
                                           Unit{"SerLANGARRI", &SerLANGARRI::RegisterTypes},
                                           Unit{"SerDACHSERExpedicion", &SerDACHSERExpedicion::RegisterTypes},
                                           Unit{"SerDACHSEREtiqueta", &SerDACHSEREtiqueta::RegisterTypes},
                                           Unit{"SerDACHSEREliminar", &SerDACHSEREliminar::RegisterTypes}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BindingStartUp, RegistersEveryUnitOnce)
{
    // Another test in the same process may already have done the registration, so nothing is
    // claimed about what this first call adds. The counts are taken after it, and only the second
    // call must leave them as they were.
    RegistrarEnlacesServiciosWeb();
    const int interfaces = InvRegistry().Count();
    const int types = RemTypeRegistry().Count();
    RegistrarEnlacesServiciosWeb();
    EXPECT_EQ(InvRegistry().Count(), interfaces);
    EXPECT_EQ(RemTypeRegistry().Count(), types);
    // Equal counts alone would also hold for two empty registries, 0 against 0. Finding these two
    // interfaces shows that the start-up registration really reached the global registry.
    EXPECT_TRUE(InvRegistry().IsRegistered(SerTPVVirtualEntrada::SerClsWSEntrada::IntfInfo()));
    EXPECT_TRUE(InvRegistry().IsRegistered(SerTPVVirtualConsulta::SerClsWSConsulta::IntfInfo()));
}

}  // namespace
