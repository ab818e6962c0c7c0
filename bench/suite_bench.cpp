// The check-in step: verify and record of a suite at scale 2 (systemMedium cases, each its own
// record) on every core, per case, beside the in-process work one case needs alone (its request
// drawn and encoded with its tree, the reference decoded and compared, the trees diffed); and the
// gallery's pictures per second.
// Run from the project folder after building: build/suite_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "entry/extension.hpp"
#include "platform/host/app/commands.hpp"
#include "platform/host/check/checks.hpp"
#include "platform/host/check/tree_diff.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/output/file_io.hpp"

namespace {

using nlohmann::json;

const host::HostBundle& bundle() {
    static const host::HostBundle b{&quillon::bundleWidgets, quillon::phoneAppSide(),
                                    "build/quillon-widgets"};
    return b;
}

json record(int i) {
    return {{"caloriesConsumed", 7 * i}, {"caloriesGoal", 2000 + i}, {"proteinsConsumed", i % 150},
            {"proteinsGoal", 150},       {"fatsConsumed", i % 70},   {"fatsGoal", 70},
            {"carbsConsumed", i % 250},  {"carbsGoal", 250},         {"dateEpoch", 1797022800}};
}

int run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    return host::runHost(args, bundle(), out, err, in);
}

// A suite of `n` cases and its recorded references, in a folder of their own.
struct Recorded {
    std::filesystem::path dir;
    explicit Recorded(int n) {
        char pattern[] = "/tmp/qw-suite-bench-XXXXXX";
        dir = mkdtemp(pattern);
        json cases = json::array();
        for (int i = 0; i < n; ++i)
            cases.push_back({{"name", "day-" + std::to_string(i)},
                             {"families", {"systemMedium"}},
                             {"record", record(i)}});
        host::writeOutput(suite(), json{{"settings",
                                         {{"--time-zone", "Europe/Moscow"},
                                          {"--now", "2026-12-12T12:00:00+03:00"},
                                          {"--scale", "2"}}},
                                        {"cases", cases}}
                                       .dump());
        if (run({"record", suite(), "--golden", golden()}) != 0) std::abort();
    }
    ~Recorded() { std::filesystem::remove_all(dir); }
    std::string suite() const { return (dir / "suite.json").string(); }
    std::string golden() const { return (dir / "golden").string(); }
};

void BM_OneCaseInProcess(benchmark::State& state) {
    const Recorded recorded(1);
    host::Executor executor(bundle());
    const auto options = host::resolveOptions(
        {{"time-zone", "Europe/Moscow"}, {"now", "2026-12-12T12:00:00+03:00"}, {"scale", "2"}});
    const host::DrawRequest request{host::WidgetSubject{"systemMedium", "", record(0).dump()},
                                    options.settings, options.draw};
    const auto png = recorded.golden() + "/day-0-systemMedium.png";
    const auto tree = recorded.golden() + "/day-0-systemMedium.json";
    for (auto _ : state) {
        const auto drawn = executor.execute(request);
        const auto cmp =
            host::comparePictures(host::readInputArgument(png), drawn.picture->bytes, 0);
        const auto changes = host::diffTrees(host::readTree(tree), json::parse(drawn.tree));
        benchmark::DoNotOptimize(cmp.differing + changes.size());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneCaseInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its parts: the request drawn with its tree, and the reference's tree read and diffed.
void BM_OneCaseDrawn(benchmark::State& state) {
    host::Executor executor(bundle());
    const auto options = host::resolveOptions(
        {{"time-zone", "Europe/Moscow"}, {"now", "2026-12-12T12:00:00+03:00"}, {"scale", "2"}});
    const host::DrawRequest request{host::WidgetSubject{"systemMedium", "", record(0).dump()},
                                    options.settings, options.draw};
    for (auto _ : state) benchmark::DoNotOptimize(executor.execute(request));
}
BENCHMARK(BM_OneCaseDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneCaseTreesDiffed(benchmark::State& state) {
    const Recorded recorded(1);
    const auto tree = recorded.golden() + "/day-0-systemMedium.json";
    const std::string text = host::readInputArgument(tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(host::diffTrees(host::readTree(tree), json::parse(text)).size());
}
BENCHMARK(BM_OneCaseTreesDiffed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneCaseTreesRead(benchmark::State& state) {
    const Recorded recorded(1);
    const auto tree = recorded.golden() + "/day-0-systemMedium.json";
    const std::string text = host::readInputArgument(tree);
    for (auto _ : state) benchmark::DoNotOptimize(host::readTree(tree) == json::parse(text));
}
BENCHMARK(BM_OneCaseTreesRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Verify(benchmark::State& state) {
    const Recorded recorded(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (run({"verify", recorded.suite(), "--golden", recorded.golden()}) != 0) std::abort();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ms_per_case"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_Verify)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordUnchanged(benchmark::State& state) {
    const Recorded recorded(static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (run({"record", recorded.suite(), "--golden", recorded.golden()}) != 0) std::abort();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordUnchanged)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gallery(benchmark::State& state) {
    char pattern[] = "/tmp/qw-gallery-bench-XXXXXX";
    const std::filesystem::path dir = mkdtemp(pattern);
    const std::vector<std::string> line = {"gallery",
                                           "--out",
                                           (dir / "g").string(),
                                           "--container",
                                           (dir / "c").string(),
                                           "--now",
                                           "2026-12-12T12:00:00+03:00",
                                           "--time-zone",
                                           "Europe/Moscow"};
    std::ostringstream out, err;
    std::istringstream in;
    host::runHost(line, bundle(), out, err, in);
    const auto images = json::parse(out.str())["images"].get<long>();
    for (auto _ : state)
        if (run(line) != 0) std::abort();
    state.SetItemsProcessed(state.iterations() * images);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Gallery)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
