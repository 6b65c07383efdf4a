/*
 * Times a million random draws per iteration, one benchmark for floats and one for bounded
 * integers, each with its own state starting at 42, and reports milliseconds per iteration along
 * with draws per second.
 */
#include "song/seeded-random.h"

#include <benchmark/benchmark.h>

// A million draws of each form the composer uses most.
static void unitFloatMillion(benchmark::State& state)
{
    uint64_t generator = 42;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < 1000000; ++i)
            sum += rng::unitFloat(generator);
        // Keeps the sum observable, so the optimiser cannot drop the loop that computes it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(unitFloatMillion)->Unit(benchmark::kMillisecond);

static void belowMillion(benchmark::State& state)
{
    uint64_t generator = 42;
    for (auto _ : state)
    {
        int sum = 0;
        for (int i = 0; i < 1000000; ++i)
            sum += rng::below(generator, 7);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(belowMillion)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
