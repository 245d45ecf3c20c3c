// The stored files of a record listed for the documents window: 100 files of
// 1 MB each against 100 empty files. The listing reads the files' names,
// kinds and dates, never their bytes, so both should take about as long.
#include "bench/BenchProgram.h"
#include "genew/records/DocumentacionElectronica.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace {

using benchsupport::Program;

struct Registros {
    Program programa{false};
    std::unique_ptr<TModuloDatos> modulo;
    Registros()
    {
        modulo = std::make_unique<TModuloDatos>();
        const QString grande = programa.dir.filePath("grande.pdf"), vacio = programa.dir.filePath("vacio.pdf");
        QFile g(grande);
        g.open(QIODevice::WriteOnly);
        g.write(QByteArray(1 << 20, 'x'));
        g.close();
        QFile v(vacio);
        v.open(QIODevice::WriteOnly);
        v.close();
        for (int i = 1; i <= 100; ++i) {
            const QString id = QStringLiteral("Pdf%1").arg(i, 4, 10, QLatin1Char('0'));
            modulo->SetArchivoEnBLOBTAB("CLIENTE", "1", id, "PDF", grande, "grande", QString());
            modulo->SetArchivoEnBLOBTAB("CLIENTE", "2", id, "PDF", vacio, "vacio", QString());
        }
    }
};

std::unique_ptr<Registros>& estado()
{
    static std::unique_ptr<Registros> r;
    return r;
}

Registros& registros()
{
    if (!estado())
        estado() = std::make_unique<Registros>();
    return *estado();
}

void listar(benchmark::State& st, const QString& clave)
{
    registros();
    for (auto _ : st) {
        const auto lista = docelec::LeerAdjuntos("CLIENTE", clave);
        if (lista.size() != 100) {
            st.SkipWithError("the record does not list its 100 files");
            break;
        }
        benchmark::DoNotOptimize(lista);
    }
}

void BM_ListingEmptyFiles_Baseline(benchmark::State& st) { listar(st, "2"); }
void BM_ListingFilesOf1MB(benchmark::State& st) { listar(st, "1"); }
BENCHMARK(BM_ListingEmptyFiles_Baseline)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListingFilesOf1MB)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchsupport::startAsTheProgram();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedInteraction user;
    SetInteraction(&user);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The program's databases go while the application still exists.
    estado().reset();
    SetInteraction(nullptr);
    return 0;
}
