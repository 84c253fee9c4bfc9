// The drill loop alone, on string streams, without a process or a pipe.

#include "alphabet.hpp"
#include "drill.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <sstream>
#include <string>

namespace {

// A scripted session: `answers` words, two right for every wrong one (when
// the drill happens to ask them), then the stop word.
std::string scripted_session(std::size_t answers)
{
    const table entries = alphabet();
    std::string text;
    for (std::size_t i = 0; i < answers; ++i) {
        text += i % 3 == 2 ? std::string("nie") : entries[i % entries.size()].first;
        text += '\n';
    }
    return text + "end\n";
}

void drill_on_strings(benchmark::State& state)
{
    const table entries = alphabet();
    const auto answers = static_cast<std::size_t>(state.range(0));
    const std::string input = scripted_session(answers);

    for (auto _ : state) { // NOLINT(clang-analyzer-deadcode.DeadStores): the loop variable only counts
        std::istringstream in(input);
        std::ostringstream out;
        int next = 0;
        benchmark::DoNotOptimize(drill(entries, in, out, [&next] { return next++; }));
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(answers + 1));
}

BENCHMARK(drill_on_strings)->Arg(1000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
