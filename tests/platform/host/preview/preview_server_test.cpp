// The live preview served in this process and asked over loopback: bad requests are refused with
// a reason while the server goes on, values never arrive as markup, a store write is pushed to
// the page, and a burst of concurrent requests ends without error inside the cache's bounds.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/preview/picture_cache.hpp"
#include "platform/host/preview/preview_server.hpp"
#include "platform/host/store/plist_store.hpp"
#include "support/host_in_process.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::extensionBundle;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kSuite = "group.com.quillon.zuvode-local-storage";
const std::string kKey = "nutritionWidgetSnapshot";
const std::string kNow = "2026-12-12T12:00:00+03:00";
constexpr std::int64_t kToday = 1797022800;  // 2026-12-12T00:00:00+03:00

const std::vector<std::string> kRecordFields = {
    "caloriesConsumed", "caloriesGoal",  "proteinsConsumed", "proteinsGoal", "fatsConsumed",
    "fatsGoal",         "carbsConsumed", "carbsGoal",        "dateEpoch"};

std::string recordJSON(std::int64_t eaten) {
    return json{{"caloriesConsumed", eaten}, {"caloriesGoal", 2000}, {"proteinsConsumed", 45},
                {"proteinsGoal", 120},       {"fatsConsumed", 30},   {"fatsGoal", 70},
                {"carbsConsumed", 100},      {"carbsGoal", 250},     {"dateEpoch", kToday}}
        .dump();
}

// The record's nine fields as a query, with `eaten` calories.
std::string recordQuery(std::int64_t eaten) {
    std::string q;
    const auto fields = json::parse(recordJSON(eaten));
    for (const auto& [k, v] : fields.items())
        q += (q.empty() ? "" : "&") + k + "=" + std::to_string(v.get<std::int64_t>());
    return q;
}

const std::string kStateQuery = "eaten=1200&target=2000&protein=80&fat=45&carbs=130";

bool isPng(const std::string& bytes) {
    return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

class PreviewServerTest : public ::testing::Test {
  protected:
    // The host's line: this container and zone, handed to the server as it starts.
    void SetUp() override {
        context.containerRoot = container.path();
        context.zone = *foundation::loadTimeZone("Europe/Moscow");
        scope.emplace(context);
    }
    void TearDown() override { scope.reset(); }

    std::unique_ptr<host::PreviewServer> serve(host::PreviewOptions options = {}) {
        if (options.now.empty()) options.now = kNow;
        auto server = std::make_unique<host::PreviewServer>(extensionBundle(), executor, options);
        port = server->start();
        return server;
    }

    httplib::Result get(const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60, 0);
        return client.Get(path.c_str(), headers);
    }

    std::filesystem::path storePlist() const {
        return foundation::UserDefaults::plistPath(container.path(), kSuite);
    }

    TempDir container;
    foundation::PlatformContext context;
    std::optional<foundation::ContextScope> scope;
    host::Executor executor{extensionBundle()};
    int port = 0;
};

// An event stream read on a thread of its own until the server ends it.
class EventStream {
  public:
    EventStream(host::PreviewServer& server, int port)
        : server_(server), client_("127.0.0.1", port) {
        client_.set_read_timeout(60, 0);
        thread_ = std::thread([this] {
            client_.Get("/events", [this](const char* data, std::size_t length) {
                std::lock_guard lock(mutex_);
                text_.append(data, length);
                arrived_.notify_all();
                return true;
            });
        });
    }
    ~EventStream() {
        server_.stop();
        thread_.join();
    }
    // Waits, at most `limit`, until the stream holds `count` occurrences of `what`.
    bool waitFor(const std::string& what, int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] {
            int seen = 0;
            for (auto at = text_.find(what); at != std::string::npos; at = text_.find(what, at + 1))
                ++seen;
            return seen >= count;
        });
    }

  private:
    host::PreviewServer& server_;
    httplib::Client client_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string text_;
    std::thread thread_;
};

TEST_F(PreviewServerTest, BadRequestsGetAOneLineReasonAndTheServerKeepsServing) {
    auto server = serve();
    const std::string small = "/picture/widget/systemSmall?";
    struct Case {
        std::string path;
        int status;
        std::string reason;  // part of the one line
    };
    std::string fractional = recordQuery(500);
    fractional.replace(fractional.find("caloriesGoal=2000"), 17, "caloriesGoal=2000.5");
    std::string tooBig = recordQuery(500);
    tooBig.replace(tooBig.find("caloriesGoal=2000"), 17, "caloriesGoal=9223372036854775808");
    std::string spaced = recordQuery(500);
    spaced.replace(spaced.find("caloriesGoal=2000"), 17, "caloriesGoal=%202000");
    const Case cases[] = {
        {small + fractional, 400, "caloriesGoal: 2000.5 is not a whole number"},
        {small + tooBig, 400, "is not a whole number from -9223372036854775808"},
        {small + spaced, 400, "is not a whole number"},
        {small + "caloriesConsumed=5", 400, "give every field or none; missing caloriesGoal"},
        {"/picture/activity/lockScreen?eaten=1", 400, "give every field or none"},
        {"/picture/activity/lockScreen", 400, "a presentation needs the state's fields"},
        {"/picture/widget/systemHuge", 404, "unknown family systemHuge (systemSmall"},
        {"/picture/activity/banner?" + kStateQuery, 404, "unknown presentation banner"},
        {small + "device=phone9", 400, "device: phone9 is not one of 6.1-island"},
        {small + "rendering-mode=tinted", 400,
         "rendering-mode: tinted is not one of fullColor, accented"},
        {small + "tint=%23FF0000", 400, "give rendering-mode accented with it"},
        {small + "rendering-mode=accented&tint=red", 400, "tint: red is not a colour"},
        {small + "color-scheme=sepia", 400, "color-scheme: sepia is not one of dark, light"},
        {small + "dynamic-type=huge", 400, "dynamic-type: huge is not one of xSmall"},
        {small + "scale=4", 400, "scale: 4 is not one of 1, 2, 3"},
        {small + "os-version=eighteen", 400, "cannot read os-version eighteen (X.Y or X.Y.Z)"},
        {small + "time-zone=Mars/Olympus", 400, "unknown time zone Mars/Olympus"},
        {small + "time-zone=..%2F..%2Fetc%2Fpasswd", 400, "unknown time zone ../../etc/passwd"},
        {small + "now=yesterday", 400, "cannot read now yesterday"},
        {small + "wallpaper=%2Fetc%2Fpasswd", 400, "wallpaper: the page takes a colour"},
        {small + "generation=-x", 400, "generation: -x is not a whole number"},
        {small + "colour=red", 400, "unknown parameter colour"},
        {small + "scale=2&scale=3", 400, "parameter scale is given twice"},
        {small + "device=", 400, "device is empty"},
        {"/inputs?x=1", 400, "inputs take no parameters"},
        {"/../../etc/passwd", 404, "no such page"},
        {"/picture/widget/..%2F..%2Fetc%2Fpasswd", 404, "no such page"},
        {"/index.html", 404, "no such page: /index.html"},
        {"/picture/activity/expanded?device=375x667&" + kStateQuery, 422, "no Dynamic Island"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto res = get(c.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_NE(res->body.find(c.reason), std::string::npos) << res->body;
        EXPECT_EQ(res->body.find('\n'), res->body.size() - 1) << "one line";
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }

    httplib::Client client("127.0.0.1", port);
    const auto huge = client.Post("/inputs", std::string(1 << 20, 'x'), "text/plain");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 413);
    const auto post = client.Post("/inputs", "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    // Another site's name for the loopback address is not the page's origin.
    const auto rebound = get("/inputs", {{"Host", "attacker.example:" + std::to_string(port)}});
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->status, 403);

    const auto page = get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // A deep link is the page: its query is the page's state, read by its script.
    const auto link = get("/?device=4.7&compare=1&b.dynamic-type=accessibility1&record.fatsGoal=1");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->status, 200);
    EXPECT_EQ(link->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(link->body.size(), page->body.size());
    const auto picture = get(small + recordQuery(500) + "&scale=1");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_TRUE(isPng(picture->body));
}

TEST_F(PreviewServerTest, NothingOfTheRecordOrStateIsServedAsMarkup) {
    // Markup in a file's name reaches the page's texts through the inputs and the reasons.
    const auto record = container.path() / "<img src=x onerror=alert(1)>.json";
    writeFile(record, "<script>alert(1)</script>");
    host::PreviewOptions options;
    options.recordFile = record.string();
    auto server = serve(options);

    const auto page = get("/");
    ASSERT_TRUE(page);
    const std::string policy = page->get_header_value("Content-Security-Policy");
    std::smatch nonce;
    ASSERT_TRUE(std::regex_search(policy, nonce, std::regex("script-src 'nonce-([A-Za-z0-9]+)'")))
        << policy;
    EXPECT_NE(policy.find("default-src 'self'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe"), std::string::npos);
    EXPECT_NE(page->body.find("<script nonce=\"" + nonce[1].str() + "\">"), std::string::npos);
    EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
    // The page's own script never turns text into markup.
    for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write",
                             "eval(", "new Function"}) {
        SCOPED_TRACE(sink);
        EXPECT_EQ(page->body.find(sink), std::string::npos);
    }
    // A second page gets a nonce of its own.
    EXPECT_NE(get("/")->get_header_value("Content-Security-Policy"), policy);

    const auto inputs = get("/inputs");
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(inputs->get_header_value("X-Content-Type-Options"), "nosniff");
    const auto values = json::parse(inputs->body);
    EXPECT_NE(values["record"]["from"].get<std::string>().find("<img src=x"), std::string::npos);
    EXPECT_EQ(values["record"]["source"], "default");
    EXPECT_TRUE(values["record"]["fields"].is_null());

    const auto refused = get("/picture/widget/systemSmall?time-zone=%3Cscript%3E");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(refused->get_header_value("X-Content-Type-Options"), "nosniff");
}

TEST_F(PreviewServerTest, StoreWriteIsPushedAndThePicturesFollowIt) {
    auto server = serve();
    const auto before = json::parse(get("/inputs")->body);
    EXPECT_EQ(before["record"]["source"], "default");
    EXPECT_NE(before["record"]["reason"].get<std::string>().find("no store"), std::string::npos);
    EXPECT_EQ(before["record"]["defaults"]["dateEpoch"], std::to_string(kToday));
    EXPECT_EQ(before["record"]["dayField"], "dateEpoch");
    EXPECT_EQ(before["record"]["today"], kToday);
    const std::string path = "/picture/widget/systemSmall?scale=1&generation=";
    const auto empty = get(path + "0")->body;

    EventStream events(*server, port);
    ASSERT_TRUE(events.waitFor("event: hello", 1, std::chrono::seconds(10)));
    // As the app writes it: the folders made, a temporary file renamed over the suite.
    host::writeStoreValue(storePlist(), kKey, recordJSON(1240), host::StoredKind::data);
    ASSERT_TRUE(events.waitFor("event: change", 1, std::chrono::seconds(10)));
    EXPECT_TRUE(events.waitFor("\"what\":\"record\"", 1, std::chrono::seconds(1)));

    const auto after = json::parse(get("/inputs")->body);
    EXPECT_GT(after["generation"].get<std::uint64_t>(), before["generation"].get<std::uint64_t>());
    EXPECT_EQ(after["record"]["source"], "store");
    EXPECT_EQ(after["record"]["fields"]["caloriesConsumed"], "1240");
    const auto stored = get(path + std::to_string(after["generation"].get<std::uint64_t>()));
    ASSERT_EQ(stored->status, 200);
    EXPECT_NE(stored->body, empty);
    // What the store shows is what the same record typed on the page shows.
    EXPECT_EQ(stored->body, get("/picture/widget/systemSmall?scale=1&" + recordQuery(1240))->body);

    // A second write, and a removal, are each seen.
    host::writeStoreValue(storePlist(), kKey, recordJSON(1500), host::StoredKind::data);
    EXPECT_TRUE(events.waitFor("event: change", 2, std::chrono::seconds(10)));
    host::removeStoreValue(storePlist(), kKey);
    EXPECT_TRUE(events.waitFor("event: change", 3, std::chrono::seconds(10)));
    EXPECT_EQ(json::parse(get("/inputs")->body)["record"]["source"], "default");
}

TEST_F(PreviewServerTest, RecordAndStateFilesAreFollowedWhenReplaced) {
    TempDir files;
    const auto record = files.path() / "day.json";
    const auto state = files.path() / "state.json";
    writeFile(record, recordJSON(300));
    writeFile(state, R"({"eaten":100,"target":2000,"protein":1,"fat":2,"carbs":3})");
    host::PreviewOptions options;
    options.recordFile = record.string();
    options.stateFile = state.string();
    auto server = serve(options);
    auto inputs = json::parse(get("/inputs")->body);
    EXPECT_EQ(inputs["record"]["source"], "store");
    EXPECT_EQ(inputs["record"]["fields"]["caloriesConsumed"], "300");
    EXPECT_EQ(inputs["state"]["fields"]["eaten"], "100");

    EventStream events(*server, port);
    ASSERT_TRUE(events.waitFor("event: hello", 1, std::chrono::seconds(10)));
    // Saved as editors do: written aside and renamed over.
    writeFile(files.path() / "day.json.tmp", recordJSON(900));
    std::filesystem::rename(files.path() / "day.json.tmp", record);
    ASSERT_TRUE(events.waitFor("\"what\":\"record\"", 1, std::chrono::seconds(10)));
    writeFile(state, R"({"aps":{"timestamp":1,"event":"update","content-state":)"
                     R"({"eaten":700,"target":2000,"protein":1,"fat":2,"carbs":3}}})");
    ASSERT_TRUE(events.waitFor("\"what\":\"state\"", 1, std::chrono::seconds(10)));
    inputs = json::parse(get("/inputs")->body);
    EXPECT_EQ(inputs["record"]["fields"]["caloriesConsumed"], "900");
    EXPECT_EQ(inputs["state"]["fields"]["eaten"], "700");

    // A state saved half-way keeps the last good one, and says why.
    writeFile(state, R"({"eaten":)");
    ASSERT_TRUE(events.waitFor("\"what\":\"state\"", 2, std::chrono::seconds(10)));
    inputs = json::parse(get("/inputs")->body);
    EXPECT_EQ(inputs["state"]["fields"]["eaten"], "700");
    EXPECT_NE(inputs["state"]["error"].get<std::string>().find("state.json"), std::string::npos);
    // The host's own store was never touched.
    EXPECT_FALSE(std::filesystem::exists(storePlist()));
}

TEST_F(PreviewServerTest, OtherSystemVersionsAreDrawnAsThatSystemDraws) {
    auto server = serve();
    const std::string small = "/picture/widget/systemSmall?scale=1&" + recordQuery(500);
    const auto running = get(small);
    const auto seventeen = get(small + "&os-version=17.0");
    const auto sixteen = get(small + "&os-version=16.4");
    ASSERT_EQ(running->status, 200);
    ASSERT_EQ(seventeen->status, 200) << seventeen->body;
    ASSERT_EQ(sixteen->status, 200) << sixteen->body;
    // Content margins came with 17: 17.0 draws as the running 18.2 does, 16.4 does not.
    EXPECT_EQ(seventeen->body, running->body);
    EXPECT_NE(sixteen->body, running->body);

    const auto before = get("/picture/activity/lockScreen?os-version=16.0&" + kStateQuery);
    EXPECT_EQ(before->status, 422);
    EXPECT_NE(before->body.find("16.0"), std::string::npos) << before->body;
    const auto tinted = get(small + "&os-version=17.5&rendering-mode=accented&tint=%23FF6A00");
    EXPECT_EQ(tinted->status, 400);
    EXPECT_NE(tinted->body.find("needs system 18.0"), std::string::npos);
}

TEST_F(PreviewServerTest, ConcurrentBurstEndsWithoutErrorInsideTheCache) {
    host::PreviewOptions options;
    options.cacheEntries = 24;
    auto server = serve(options);
    constexpr int kClients = 8, kEach = 125;
    const char* families[] = {"systemSmall", "systemMedium", "accessoryCircular"};
    std::atomic<int> ok{0};
    std::mutex failures;
    std::vector<std::string> failed;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(60, 0);
            for (int i = 0; i < kEach; ++i) {
                // Forty records in three families: pictures drawn, and pictures kept.
                const int n = (c * kEach + i) % 120;
                const std::string path = std::string("/picture/widget/") + families[n % 3] +
                                         "?scale=2&" + recordQuery(100 * (n / 3));
                const auto res = client.Get(path.c_str());
                if (res && res->status == 200 && isPng(res->body)) {
                    ++ok;
                    continue;
                }
                std::lock_guard lock(failures);
                failed.push_back(path + " → " +
                                 (res ? std::to_string(res->status) + " " + res->body
                                      : httplib::to_string(res.error())));
            }
        });
    }
    for (auto& t : clients) t.join();
    EXPECT_EQ(ok.load(), kClients * kEach);
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_LE(server->cachedPictures(), 24u);
    EXPECT_GT(server->cachedPictures(), 0u);
    const auto page = get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

TEST(PictureCacheTest, KeepsTheMostRecentlyUsedWithinItsBounds) {
    host::PictureCache cache(3, 10);
    const auto bytes = [](std::size_t n) { return std::make_shared<const std::string>(n, 'x'); };
    cache.insert("a", bytes(2));
    cache.insert("b", bytes(2));
    cache.insert("c", bytes(2));
    ASSERT_NE(cache.find("a"), nullptr);  // now the most recent
    cache.insert("d", bytes(2));          // past three pictures: "b" goes
    EXPECT_EQ(cache.find("b"), nullptr);
    EXPECT_NE(cache.find("a"), nullptr);
    cache.insert("e", bytes(6));  // a fourth picture again: the least recent, "c", goes
    EXPECT_EQ(cache.find("c"), nullptr);
    EXPECT_NE(cache.find("d"), nullptr);
    cache.insert("f", bytes(5));  // past ten bytes: "a" and "e" go, the least recent first
    EXPECT_EQ(cache.find("a"), nullptr);
    EXPECT_EQ(cache.find("e"), nullptr);
    EXPECT_NE(cache.find("d"), nullptr);
    EXPECT_EQ(cache.bytes(), 7u);
    cache.insert("big", bytes(11));  // larger than the whole cache: served, never kept
    EXPECT_EQ(cache.find("big"), nullptr);
    cache.insert("f", bytes(1));  // a key drawn again replaces its picture
    EXPECT_EQ(cache.find("f")->size(), 1u);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.bytes(), 3u);
}

// The command as a person runs it: one JSON line with the address, then a clean stop.
TEST(PreviewCommandTest, PrintsItsAddressAndStopsCleanlyOnASignal) {
    TempDir container;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const auto started = testing_support::startHost(
            {"preview", "--port", "0", "--container", container.path().string()});
        const pid_t child = started.pid;
        const std::string& line = started.firstLine;
        ASSERT_GT(child, 0);
        const auto printed = json::parse(line, nullptr, false);
        ASSERT_TRUE(printed.is_object()) << line;
        const int port = printed["port"].get<int>();
        EXPECT_EQ(printed["url"], "http://127.0.0.1:" + std::to_string(port) + "/");
        httplib::Client client("127.0.0.1", port);
        const auto page = client.Get("/");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
