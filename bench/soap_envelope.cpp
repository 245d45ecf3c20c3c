// Writing and reading a SOAP message of a realistic size: an XPO shipment
// registration with every expedition field set and 20 dangerous-goods lines.
#include "platform/soap/Converter.h"
#include "webservices/SerXPO.h"
#include "webservices/ServiciosWeb.h"

#include <benchmark/benchmark.h>

using namespace SerXPO;

namespace {

// The request is filled through the types' own member lists rather than setter by setter, so a
// member added to a list joins the message without a change here. The caller owns the request
// through the unique_ptr.
std::unique_ptr<RegistraExpedicionRequest> bigRequest()
{
    auto r = std::make_unique<RegistraExpedicionRequest>();
    r->SetUserName(QStringLiteral("usuario"));
    r->SetPassword(QStringLiteral("clave"));
    auto* exp = new WSExpedicion_Request2;
    // The accents lie outside ASCII, and & < > need escaping in XML, so the long texts exercise
    // both.
    for (const auto& m : WSExpedicion_Request2::StaticType().Members)
        m.Set(exp, QStringLiteral("Valor de %1 con acentos: áéíóú ñ & <>").arg(m.Name));
    r->Setexpedicion(exp);
    ArrayOfWSHazardous_Request items;
    for (int i = 0; i < 20; ++i) {
        auto* h = new WSHazardous_Request2;
        for (const auto& m : WSHazardous_Request2::StaticType().Members)
            m.Set(h, QString::number(i * 100 + 7));
        items.Append(h);
    }
    r->Sethazardous(items);
    return r;
}

const TInvokableEntry& entry()
{
    // Registration has to come before the lookup. The static runs both once, on the first call,
    // and later calls return the same copy.
    static const TInvokableEntry e = [] {
        RegistrarEnlacesServiciosWeb();
        return *InvRegistry().Entry(ITTService::IntfInfo());
    }();
    return e;
}

void BM_WriteRequest(benchmark::State& state)
{
    const auto r = bigRequest();
    const auto& method = *ITTService::IntfInfo().FindMethod(QStringLiteral("RegistraExpedicion"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = soap::MakeRequest(entry(), method, {soap::ToValue(r.get())});
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteRequest);

void BM_ReadMessage(benchmark::State& state)
{
    const auto r = bigRequest();
    const auto& method = *ITTService::IntfInfo().FindMethod(QStringLiteral("RegistraExpedicion"));
    // Built once, before the loop, so that only reading is timed.
    const QByteArray text = soap::MakeRequest(entry(), method, {soap::ToValue(r.get())});
    for (auto _ : state) {
        const soap::TEnvelope env = soap::ReadEnvelope(text);
        soap::TSoapConverter conv;
        soap::TDataContext context;
        TRemotable* obj = nullptr;
        {
            // The inner block ends the scope before DetachAll. The object is then deleted by hand,
            // while context itself lives until the end of the iteration.
            soap::TDataContext::Scope scope(context);
            obj = conv.ReadObject(*env.Body->FirstElement(), RegistraExpedicionRequest::StaticType());
        }
        context.DetachAll();
        delete obj;
    }
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}
BENCHMARK(BM_ReadMessage);

}  // namespace

BENCHMARK_MAIN();
