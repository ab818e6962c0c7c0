// One timeline request of the nutrition widget with its store on disk, beside the raw file read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/snapshot_store.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "widget/nutrition_provider.hpp"

namespace {

// A container with today's record, written once for all runs.
struct Store {
    std::filesystem::path root;
    std::filesystem::path file;
    foundation::PlatformContext context;  // installed by each benchmark on its thread
    Store() {
        char pattern[] = "/tmp/qw-bench-XXXXXX";
        root = mkdtemp(pattern);
        context.containerRoot = root;
        context.zone = *foundation::loadTimeZone("Europe/Moscow");
        context.clock = foundation::fixedClock(foundation::Date{1797066000});
        file = foundation::UserDefaults::plistPath(root, quillon::kSnapshotSuiteName);
        std::string cmd = "QUILLON_CONTAINER=" + root.string() +
                          " ./build/quillon-widgets store write examples/day.json >/dev/null";
        if (std::system(cmd.c_str()) != 0 || !std::filesystem::exists(file)) {
            std::fprintf(stderr, "run from the project root after building\n");
            std::exit(1);
        }
    }
    ~Store() { std::filesystem::remove_all(root); }
};

Store& store() {
    static Store s;
    return s;
}

void BM_GetTimeline(benchmark::State& state) {
    const foundation::ContextScope scope(store().context);
    quillon::NutritionProvider provider;
    for (auto _ : state) {
        provider.getTimeline({}, [](widgetkit::Timeline<quillon::NutritionEntry> t) {
            benchmark::DoNotOptimize(t.entries.front().snapshot.caloriesConsumed);
        });
    }
}
BENCHMARK(BM_GetTimeline);

void BM_RawOpenReadClose(benchmark::State& state) {
    const std::string path = store().file.string();
    char buffer[4096];
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RawOpenReadClose);

}  // namespace

namespace {

void BM_ReadStoredBytes(benchmark::State& state) {
    const foundation::ContextScope scope(store().context);
    auto defaults = foundation::UserDefaults::make(quillon::kSnapshotSuiteName);
    for (auto _ : state) benchmark::DoNotOptimize(defaults->data(quillon::kSnapshotKey));
}
BENCHMARK(BM_ReadStoredBytes);

void BM_DecodeRecord(benchmark::State& state) {
    const foundation::ContextScope scope(store().context);
    auto bytes =
        *foundation::UserDefaults::make(quillon::kSnapshotSuiteName)->data(quillon::kSnapshotKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            foundation::JSONDecoder().decode<quillon::NutritionWidgetSnapshot>(bytes));
}
BENCHMARK(BM_DecodeRecord);

void BM_StartOfDay(benchmark::State& state) {
    const foundation::ContextScope scope(store().context);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            foundation::Calendar::current().startOfDay(foundation::Date::now()));
}
BENCHMARK(BM_StartOfDay);

}  // namespace
BENCHMARK_MAIN();
