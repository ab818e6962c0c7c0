// A whole day played on the virtual clock: 49 timeline requests at the 30-minute reload against
// the phone app's meals, without drawing and with every family drawn at scale 2.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/extension.hpp"
#include "platform/host/app/commands.hpp"

namespace {

// The day's meals in Europe/Moscow, one snapshot written as data per meal.
const char* kMeals =
    R"({"at":"2026-12-11T21:40:00+03:00","snapshot":{"caloriesConsumed":1950,"caloriesGoal":2100,"proteinsConsumed":118,"proteinsGoal":130,"fatsConsumed":66,"fatsGoal":70,"carbsConsumed":240,"carbsGoal":260,"dateEpoch":1796936400}}
{"at":"2026-12-12T08:10:00+03:00","snapshot":{"caloriesConsumed":420,"caloriesGoal":2100,"proteinsConsumed":24,"proteinsGoal":130,"fatsConsumed":14,"fatsGoal":70,"carbsConsumed":52,"carbsGoal":260,"dateEpoch":1797022800}}
{"at":"2026-12-12T13:05:00+03:00","snapshot":{"caloriesConsumed":1080,"caloriesGoal":2100,"proteinsConsumed":61,"proteinsGoal":130,"fatsConsumed":37,"fatsGoal":70,"carbsConsumed":131,"carbsGoal":260,"dateEpoch":1797022800}}
{"at":"2026-12-12T16:20:00+03:00","snapshot":{"caloriesConsumed":1240,"caloriesGoal":2100,"proteinsConsumed":68,"proteinsGoal":130,"fatsConsumed":41,"fatsGoal":70,"carbsConsumed":152,"carbsGoal":260,"dateEpoch":1797022800}}
{"at":"2026-12-12T19:40:00+03:00","snapshot":{"caloriesConsumed":1890,"caloriesGoal":2100,"proteinsConsumed":104,"proteinsGoal":130,"fatsConsumed":63,"fatsGoal":70,"carbsConsumed":228,"carbsGoal":260,"dateEpoch":1797022800}}
)";

struct Scratch {
    std::filesystem::path dir;
    std::filesystem::path writes;
    Scratch() {
        char pattern[] = "/tmp/qw-simulate-bench-XXXXXX";
        dir = mkdtemp(pattern);
        writes = dir / "meals.jsonl";
        std::ofstream(writes) << kMeals;
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

const host::HostBundle& bundle() {
    static const host::HostBundle b{&quillon::bundleWidgets, quillon::phoneAppSide()};
    return b;
}

void playDay(benchmark::State& state, std::vector<std::string> extra) {
    std::vector<std::string> args = {"simulate",
                                     "--from",
                                     "2026-12-12T00:00:00+03:00",
                                     "--until",
                                     "2026-12-13T00:00:00+03:00",
                                     "--time-zone",
                                     "Europe/Moscow",
                                     "--writes",
                                     scratch().writes.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    for (auto _ : state) {
        std::ostringstream out, err;
        if (host::runHost(args, bundle(), out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            return;
        }
        benchmark::DoNotOptimize(out.str().size());
    }
}

void BM_SimulateDay(benchmark::State& state) {
    playDay(state, {});
}
BENCHMARK(BM_SimulateDay)->Unit(benchmark::kMillisecond);

void BM_SimulateDayDrawn(benchmark::State& state) {
    playDay(state, {"--out", (scratch().dir / "film").string(), "--scale", "2"});
}
BENCHMARK(BM_SimulateDayDrawn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
