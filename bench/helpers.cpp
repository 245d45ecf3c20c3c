// The text helpers that serve large buffers: the replace used to protect "="
// and line breaks in statement buffers of many megabytes, and the token
// counting behind ExtraerTokenDesdeFinal.
#include "genew/helpers/Textos.h"

#include <benchmark/benchmark.h>

namespace {

// Builds numbered lines ending in CRLF until the text holds at least `bytes` UTF-16 units, so it
// can overshoot by part of a line; both %1 marks take the same number, the first line being
// "Campo0=Valor 0 con texto".
QString statementBuffer(qsizetype bytes)
{
    QString t;
    // The 64 spare units hold that overshoot, so appending never reallocates.
    t.reserve(bytes + 64);
    int i = 0;
    while (t.size() < bytes)
        t += QStringLiteral("Campo%1=Valor %1 con texto\r\n").arg(i++);
    return t;
}

void BM_StringReplaceBoyerMoore_All(benchmark::State& state)
{
    const QString text = statementBuffer(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StringReplaceBoyerMoore(text, QStringLiteral("\r\n"), QStringLiteral("$CRLF$"), rbReplaceAll));
    // Two bytes per QChar: an argument of 1 << 20 counts as 2 MiB per iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_StringReplaceBoyerMoore_All)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_StringReplaceBoyerMoore_Rare(benchmark::State& state)
{
    // The only "$" signs are in this suffix, so the search must cross the whole buffer before its
    // single match.
    const QString text = statementBuffer(state.range(0)) + QStringLiteral("$IGUAL$");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            StringReplaceBoyerMoore(text, QStringLiteral("$IGUAL$"), QStringLiteral("="), rbReplaceAll | rbIgnoreCase));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_StringReplaceBoyerMoore_Rare)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_NumeroOcurrencias(benchmark::State& state)
{
    const QString text = statementBuffer(state.range(0));
    // Here the needle comes first and the text second, the reverse of StringReplaceBoyerMoore.
    for (auto _ : state)
        benchmark::DoNotOptimize(NumeroOcurrencias(QStringLiteral("\r\n"), text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_NumeroOcurrencias)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
