// Registering the web-service bindings at start-up, measured against the
// program's own start (the framework's start on a new SQLite installation),
// and writing plus reading the largest carrier request: a DHL shipment request
// with every member set and three entries in every list.
#include "bench/BenchProgram.h"
#include "platform/soap/Converter.h"
#include "webservices/SWEBSecurity.h"
#include "webservices/SerASM.h"
#include "webservices/SerDHLExpressRateBook.h"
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
#include "webservices/SerTOURLINE.h"
#include "webservices/SerTPVVirtualConsulta.h"
#include "webservices/SerTPVVirtualEntrada.h"
#include "webservices/SerXPO.h"
#include "webservices/ServiciosWeb.h"

#include <benchmark/benchmark.h>

namespace {

// What start-up does, into registries of their own so that every iteration
// registers everything anew.
void BM_RegisterEveryBinding(benchmark::State& state)
{
    // Both registries live for one iteration only, so building and destroying them is part of the
    // reported time along with the registrations.
    for (auto _ : state) {
        TInvokableClassRegistry inv;
        TRemotableTypeRegistry types;
        SWEBSecurity::RegisterTypes(inv, types);
        SerASM::RegisterTypes(inv, types);
        SerDACHSEREliminar::RegisterTypes(inv, types);
        SerDACHSEREtiqueta::RegisterTypes(inv, types);
        SerDACHSERExpedicion::RegisterTypes(inv, types);
        SerLANGARRI::RegisterTypes(inv, types);
        SerDHLExpressRateBook::RegisterTypes(inv, types);
        SerMRW::RegisterTypes(inv, types);
        SerNACEX::RegisterTypes(inv, types);
        SerSENDING::RegisterTypes(inv, types);
        SerSEUR::RegisterTypes(inv, types);
        SerSEUR2::RegisterTypes(inv, types);
        SerSEURPrint::RegisterTypes(inv, types);
        SerTOURLINE::RegisterTypes(inv, types);
        SerTPVVirtualConsulta::RegisterTypes(inv, types);
        SerTPVVirtualEntrada::RegisterTypes(inv, types);
        SerXPO::RegisterTypes(inv, types);
        // The count is read so that the optimiser cannot treat the registrations as work without a
        // result.
        benchmark::DoNotOptimize(types.Count());
    }
}
BENCHMARK(BM_RegisterEveryBinding)->Unit(benchmark::kMicrosecond);

// The baseline: the program's start on a new installation.
void BM_ProgramStartUp(benchmark::State& state)
{
    // Construction and destruction of the program both fall inside the timed loop; false selects
    // SQLite, so this baseline needs no database server.
    for (auto _ : state) {
        benchsupport::Program p(false);
        benchmark::DoNotOptimize(p.c());
    }
}
// The fixed count keeps the library from choosing its own number of full starts.
BENCHMARK(BM_ProgramStartUp)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sets every member of an object, three items to every list and objects down
// to a depth that covers the whole shipment request.
void fillAll(TRemotable* o, int depth)
{
    // Goes from the object's own class up through its ancestors and stops before TRemotable, so
    // inherited members are set as well. A class without a parent also ends the walk.
    for (const soap::TTypeInfo* t = &o->ClassType(); t && t != &TRemotable::StaticType();
         t = t->Parent ? &t->Parent() : nullptr) {
        for (const auto& m : t->Members) {
            const soap::TTypeInfo& type = m.Type();
            switch (type.Kind) {
            case soap::TTypeKind::String:
            case soap::TTypeKind::WideString:
                // Accented letters take more than one byte in UTF-8, and & < > have to be escaped
                // on writing and restored on reading, so the text exercises both directions.
                m.Set(o, QStringLiteral("Valor %1 áéí & <>").arg(m.Name));
                break;
            case soap::TTypeKind::Integer:
            case soap::TTypeKind::SmallInt:
            case soap::TTypeKind::Int64:
                m.Set(o, qint64(1));
                break;
            case soap::TTypeKind::Enumeration:
                // Ordinal 0 is used whatever the enumeration, because its number of values is not
                // looked up here.
                m.Set(o, qint64(0));
                break;
            case soap::TTypeKind::Boolean:
                m.Set(o, true);
                break;
            case soap::TTypeKind::Double:
                m.Set(o, 1.5);
                break;
            case soap::TTypeKind::ByteArray:
                m.Set(o, QByteArray(256, 'x'));
                break;
            case soap::TTypeKind::StringArray:
                m.Set(o, QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
                break;
            case soap::TTypeKind::Class:
                // The depth bounds the recursion, which a class that contains itself would
                // otherwise never end. Starting from 8, the request's direct children are filled
                // with 7 and so on; at 0, class and object-list members stay unset. A class
                // without a factory is left unset too.
                if (depth > 0 && type.Create) {
                    TRemotable* child = type.Create();
                    // A decimal takes its value as text through its own method, so it is not
                    // walked member by member like other classes.
                    if (auto* d = dynamic_cast<TXSDecimal*>(child))
                        d->SetDecimalString(QStringLiteral("12.5"));
                    else
                        fillAll(child, depth - 1);
                    m.Set(o, child);
                }
                break;
            case soap::TTypeKind::ObjectArray:
                if (depth > 0 && type.Element && type.Element().Create) {
                    // The element class is known only at run time, so the items are gathered as
                    // TRemotable and handed to the setter as the untyped base array.
                    soap::TObjArray<TRemotable> items;
                    for (int i = 0; i < 3; ++i) {
                        TRemotable* item = type.Element().Create();
                        fillAll(item, depth - 1);
                        items.Append(item);
                    }
                    m.Set(o, static_cast<soap::TObjArrayBase>(items));
                }
                break;
            // Members of other kinds keep the value their constructor gave them.
            default:
                break;
            }
        }
    }
}

void BM_WriteAndReadLargestDHLShipment(benchmark::State& state)
{
    // Must come before the entry is looked up below, since that lookup dereferences what the
    // global registry holds for the interface.
    RegistrarEnlacesServiciosWeb();
    using namespace SerDHLExpressRateBook;
    ShipmentRequest request;
    // The request, the method and the entry are prepared once before the loop, so filling the
    // object does not count in the time.
    fillAll(&request, 8);
    const auto& method = *gblExpressRateBook::IntfInfo().FindMethod(QStringLiteral("createShipmentRequest"));
    const TInvokableEntry entry = *InvRegistry().Entry(gblExpressRateBook::IntfInfo());
    soap::TSoapConverter conv;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray text = soap::MakeRequest(entry, method, {static_cast<TRemotable*>(&request)});
        const soap::TEnvelope env = soap::ReadEnvelope(text);
        // The reading context is new in each iteration, so nothing carries over from the previous
        // one. The object read back is declared last and therefore destroyed first, before the
        // scope and the context; DetachAll has to run ahead of that, while all three are alive.
        soap::TDataContext context;
        soap::TDataContext::Scope scope(context);
        std::unique_ptr<TRemotable> back(conv.ReadObject(*env.Body->FirstElement(), ShipmentRequest::StaticType()));
        context.DetachAll();
        bytes += text.size();
        benchmark::DoNotOptimize(back.get());
    }
    // Each request counts once although it is both written and read, so the throughput is that of
    // the round trip.
    state.SetBytesProcessed(bytes);
    // Written once more after the loop only to learn its size, outside the measured time.
    state.counters["request_bytes"] = double(soap::MakeRequest(entry, method, {static_cast<TRemotable*>(&request)}).size());
}
BENCHMARK(BM_WriteAndReadLargestDHLShipment)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunProgramBenchmarks(argc, argv); }
