// Registering the web-service bindings at start-up, measured against the
// program's own start (the framework's start on a new SQLite installation),
// and writing plus reading the largest carrier request: an MRW shipment with
// labels-answer service data, 50 parcels and every text member set.
#include "bench/BenchProgram.h"
#include "platform/soap/Converter.h"
#include "webservices/SWEBSecurity.h"
#include "webservices/SerASM.h"
#include "webservices/SerDACHSEREliminar.h"
#include "webservices/SerDACHSEREtiqueta.h"
#include "webservices/SerDACHSERExpedicion.h"
#include "webservices/SerLANGARRI.h"
#include "webservices/SerMRW.h"
#include "webservices/SerNACEX.h"
#include "webservices/SerSENDING.h"
#include "webservices/SerSEUR.h"
#include "webservices/SerSEUR2.h"
#include "webservices/SerSEURPrint.h"
#include "webservices/SerTPVVirtualConsulta.h"
#include "webservices/SerTPVVirtualEntrada.h"
#include "webservices/SerXPO.h"
#include "webservices/WebServices.h"

#include <benchmark/benchmark.h>

namespace {

// What start-up does, into registries of their own so that every iteration
// registers everything anew.
void BM_RegisterEveryBinding(benchmark::State& state)
{
    for (auto _ : state) {
        TInvokableClassRegistry inv;
        TRemotableTypeRegistry types;
        SWEBSecurity::RegisterTypes(inv, types);
        SerASM::RegisterTypes(inv, types);
        SerDACHSEREliminar::RegisterTypes(inv, types);
        SerDACHSEREtiqueta::RegisterTypes(inv, types);
        SerDACHSERExpedicion::RegisterTypes(inv, types);
        SerLANGARRI::RegisterTypes(inv, types);
        SerMRW::RegisterTypes(inv, types);
        SerNACEX::RegisterTypes(inv, types);
        SerSENDING::RegisterTypes(inv, types);
        SerSEUR::RegisterTypes(inv, types);
        SerSEUR2::RegisterTypes(inv, types);
        SerSEURPrint::RegisterTypes(inv, types);
        SerTPVVirtualConsulta::RegisterTypes(inv, types);
        SerTPVVirtualEntrada::RegisterTypes(inv, types);
        SerXPO::RegisterTypes(inv, types);
        benchmark::DoNotOptimize(types.Count());
    }
}
BENCHMARK(BM_RegisterEveryBinding)->Unit(benchmark::kMicrosecond);

// The baseline: the program's start on a new installation.
void BM_ProgramStartUp(benchmark::State& state)
{
    for (auto _ : state) {
        benchsupport::Program p(false);
        benchmark::DoNotOptimize(p.c());
    }
}
BENCHMARK(BM_ProgramStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

std::unique_ptr<SerMRW::TransmitirEnvioEC> bigShipment()
{
    using namespace SerMRW;
    auto fill = [](TRemotable* o) {
        for (const auto& m : o->ClassType().Members)
            if (m.Type().Kind == soap::TTypeKind::String && m.IsOptional())
                m.Set(o, QStringLiteral("Valor de %1: áéíóú ñ & <>").arg(m.Name));
    };
    auto call = std::make_unique<TransmitirEnvioEC>();
    auto* r = new TransmitirEnvioECRequest;
    fill(r);
    auto* pickUp = new DatosRemitenteRequest;
    fill(pickUp);
    auto* address = new DireccionRequest;
    fill(address);
    pickUp->SetDireccion(address);
    r->SetDatosRecogida(pickUp);
    ArrayOfBultoRequest parcels;
    for (int i = 0; i < 50; ++i) {
        auto* b = new BultoRequest;
        fill(b);
        parcels.Append(b);
    }
    r->SetListaBultos(parcels);
    auto* insurance = new SeguroOpcionalRequest;
    fill(insurance);
    r->SetSeguroOpcional(insurance);
    call->Setrequest(r);
    return call;
}

void BM_WriteAndReadLargestShipment(benchmark::State& state)
{
    InitializeWebServiceBindings();
    const auto call = bigShipment();
    soap::TSoapConverter conv;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = conv.ObjectToXml(call.get(), QStringLiteral("TransmitirEnvioEC"), SerMRW::tns);
        std::unique_ptr<TRemotable> back(conv.XmlToObject(text, SerMRW::TransmitirEnvioEC::StaticType()));
        bytes += text.size();
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteAndReadLargestShipment)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
