// The live preview over loopback: how long after the app writes the store the new picture can be
// had (the page's own road: the watch, the event, then the picture), and how many pictures one
// client gets per second at scale 2, each drawn anew or taken from the cache (items_per_second:
// per CPU-second of the whole process, client included).
// Under hostile clients: the page's /inputs while 64 clients trickle their requests a byte at a
// time, and the process's memory while three connections flood it with 30 MB of header lines.
// Run on one core as: taskset -c 0 build/preview_bench
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/hostile_clients.hpp"
#include "entry/extension.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/preview/preview_server.hpp"
#include "platform/host/store/plist_store.hpp"

namespace {

const host::HostBundle& bundle() {
    static const host::HostBundle b{&quillon::bundleWidgets, quillon::phoneAppSide(),
                                    "build/quillon-widgets"};
    return b;
}

constexpr std::int64_t kToday = 1797022800;  // 2026-12-12T00:00:00+03:00

std::string record(std::int64_t eaten) {
    return nlohmann::ordered_json{
        {"caloriesConsumed", eaten}, {"caloriesGoal", 2100}, {"proteinsConsumed", 60},
        {"proteinsGoal", 130},       {"fatsConsumed", 40},   {"fatsGoal", 70},
        {"carbsConsumed", 150},      {"carbsGoal", 260},     {"dateEpoch", kToday}}
        .dump();
}

std::string recordQuery(std::int64_t eaten) {
    std::string q;
    const auto fields = nlohmann::ordered_json::parse(record(eaten));
    for (const auto& [k, v] : fields.items())
        q += "&" + k + "=" + std::to_string(v.get<std::int64_t>());
    return q;
}

// A server on a container of its own, with the host's settings put back afterwards.
struct Served {
    std::filesystem::path container;
    foundation::PlatformContext context;
    std::optional<foundation::ContextScope> scope;
    host::Executor executor{bundle()};
    std::unique_ptr<host::PreviewServer> server;
    int port = 0;

    Served() {
        char pattern[] = "/tmp/qw-preview-bench-XXXXXX";
        container = mkdtemp(pattern);
        context.containerRoot = container;
        context.zone = *foundation::loadTimeZone("Europe/Moscow");
        scope.emplace(context);
        host::PreviewOptions options;
        options.now = "2026-12-12T12:00:00+03:00";
        server = std::make_unique<host::PreviewServer>(bundle(), executor, options);
        port = server->start();
    }
    ~Served() {
        server.reset();
        scope.reset();
        std::filesystem::remove_all(container);
    }
    std::filesystem::path plist() const {
        return foundation::UserDefaults::plistPath(container, bundle().app.suite);
    }
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

// From the start of a store write to the new picture received: the write (lock, file, flush,
// rename), the watch's wake-up, the event to the page, and the page's request drawn anew.
void BM_StoreWriteToNewPicture(benchmark::State& state) {
    Served served;
    std::mutex mutex;
    std::condition_variable arrived;
    std::string events;
    httplib::Client stream("127.0.0.1", served.port);
    std::thread reader([&] {
        stream.Get("/events", [&](const char* data, std::size_t length) {
            std::lock_guard lock(mutex);
            events.append(data, length);
            arrived.notify_all();
            return true;
        });
    });
    const auto changes = [&] {
        std::size_t n = 0;
        for (auto at = events.find("event: change"); at != std::string::npos;
             at = events.find("event: change", at + 1))
            ++n;
        return n;
    };
    {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return events.find("event: hello") != std::string::npos; });
    }
    httplib::Client client("127.0.0.1", served.port);
    std::vector<double> latencies;
    std::int64_t eaten = 0;
    for (auto _ : state) {
        const std::size_t seen = changes();
        const auto start = std::chrono::steady_clock::now();
        host::writeStoreValue(served.plist(), bundle().app.recordKey, record(eaten += 7),
                              host::StoredKind::data);
        {
            std::unique_lock lock(mutex);
            arrived.wait(lock, [&] { return changes() > seen; });
        }
        const auto res = client.Get(("/picture/widget/systemMedium?scale=2&generation=" +
                                     std::to_string(served.server->generation()))
                                        .c_str());
        if (!res || res->status != 200) state.SkipWithError("the picture was not served");
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    served.server->stop();
    reader.join();
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_StoreWriteToNewPicture)->Unit(benchmark::kMillisecond)->Iterations(200);

// One client asking in turn, each picture drawn anew (a record not asked for before) or, with
// the argument 1, the same picture each time, from the cache.
void BM_PictureRequests(benchmark::State& state) {
    Served served;
    const bool cached = state.range(0) == 1;
    httplib::Client client("127.0.0.1", served.port);
    std::int64_t eaten = 0;
    for (auto _ : state) {
        const std::string path =
            "/picture/widget/systemMedium?scale=2" + recordQuery(cached ? 1240 : ++eaten);
        const auto res = client.Get(path.c_str());
        if (!res || res->status != 200) state.SkipWithError("the picture was not served");
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(cached ? "from the cache" : "drawn anew");
}
// The whole process's CPU time (client and server threads): on a machine shared with other work,
// requests per CPU-second is what one core of its own would serve.
BENCHMARK(BM_PictureRequests)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// /inputs asked in turn while 64 connections each send a request's line and Host, then one byte a
// second, never ending their heads. A request that fails or waits past 2 s counts as 2 s.
void BM_InputsWhileSlowClientsTrickle(benchmark::State& state) {
    Served served;
    hostile::SlowSenders slow(served.port, 64, std::chrono::milliseconds(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    httplib::Client client("127.0.0.1", served.port);
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(2, 0);
    std::vector<double> latencies;
    int failed = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto res = client.Get("/inputs");
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (!res || res->status != 200) ++failed;
        latencies.push_back(res && res->status == 200 ? ms : std::max(ms, 2000.0));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    slow.stop();
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
    state.counters["failed"] = failed;
    state.counters["slow_reopened"] = slow.reopened();
}
BENCHMARK(BM_InputsWhileSlowClientsTrickle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100)
    ->UseRealTime();

// Three connections at once send header lines of 200 bytes, 10 MB each, reconnecting when the
// server closes; the process's peak resident memory over what it held before, in MB.
void BM_HeaderFlood(benchmark::State& state) {
    Served served;
    const long before = hostile::memoryOf(::getpid()).rss;
    {
        // The peak from here on.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    std::size_t sent = 0;
    for (auto _ : state) {
        std::vector<std::thread> floods;
        std::vector<std::size_t> each(3);
        for (std::size_t i = 0; i < each.size(); ++i)
            floods.emplace_back([&, i] {
                each[i] = hostile::headerFlood(served.port, std::size_t{10} << 20,
                                               std::chrono::seconds(60));
            });
        for (auto& t : floods) t.join();
        for (auto n : each) sent += n;
    }
    const auto after = hostile::memoryOf(::getpid());
    httplib::Client client("127.0.0.1", served.port);
    client.set_read_timeout(5, 0);
    const auto res = client.Get("/inputs");
    state.counters["sent_MB"] = static_cast<double>(sent) / (1 << 20);
    state.counters["peak_growth_MB"] = static_cast<double>(after.peak - before) / 1024;
    state.counters["growth_after_MB"] = static_cast<double>(after.rss - before) / 1024;
    state.counters["served_after"] = res && res->status == 200;
}
BENCHMARK(BM_HeaderFlood)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
