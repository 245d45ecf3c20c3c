// The cost of a password check: one PBKDF2-HMAC-SHA256 derivation with the
// stored iteration count, which should take about 50 ms, so that a copied
// user table cannot be tried against word lists quickly while a login stays
// instant to the user.
#include "platform/core/PasswordHash.h"

#include <benchmark/benchmark.h>

namespace {

void BM_HashPassword(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(HashPassword(QStringLiteral("k1")));
}
BENCHMARK(BM_HashPassword)->Unit(benchmark::kMillisecond);

void BM_VerifyPasswordHash(benchmark::State& state)
{
    const QString stored = HashPassword(QStringLiteral("k1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(VerifyPasswordHash(QStringLiteral("k1"), stored));
}
BENCHMARK(BM_VerifyPasswordHash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
