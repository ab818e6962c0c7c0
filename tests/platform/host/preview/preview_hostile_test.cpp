// The preview against clients that mean it harm, each bounded in count and time and on the
// loopback address only: senders that trickle a request, floods of header lines, event streams
// that are never read, watched files swapped for FIFOs and a container folder replaced by rename.
// The page goes on answering through all of them, and a stop signal ends the program under each.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/preview/preview_server.hpp"
#include "platform/host/store/plist_store.hpp"
#include "support/host_in_process.hpp"
#include "support/hostile_clients.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::extensionBundle;
using testing_support::TempDir;
using testing_support::writeFile;
using Clock = std::chrono::steady_clock;

const std::string kSuite = "group.com.quillon.zuvode-local-storage";
const std::string kKey = "nutritionWidgetSnapshot";

std::string recordJSON(std::int64_t eaten) {
    return json{{"caloriesConsumed", eaten}, {"caloriesGoal", 2000}, {"proteinsConsumed", 45},
                {"proteinsGoal", 120},       {"fatsConsumed", 30},   {"fatsGoal", 70},
                {"carbsConsumed", 100},      {"carbsGoal", 250},     {"dateEpoch", 1797022800}}
        .dump();
}

std::string stateJSON(int eaten) {
    return R"({"eaten":)" + std::to_string(eaten) +
           R"(,"target":2000,"protein":1,"fat":2,"carbs":3})";
}

// Asks until `done` holds of the inputs, at most `limit`.
bool inputsUntil(int port, const std::function<bool(const json&)>& done,
                 std::chrono::seconds limit = std::chrono::seconds(20)) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(10, 0);
    for (const auto until = Clock::now() + limit; Clock::now() < until;) {
        const auto res = client.Get("/inputs");
        try {
            if (res && res->status == 200 && done(json::parse(res->body))) return true;
        } catch (const json::exception& e) {
            ADD_FAILURE() << e.what() << ": " << res->body.substr(0, 200);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Event streams opened and never read.
std::vector<int> unreadStreams(int port, int count) {
    std::vector<int> fds;
    for (int i = 0; i < count; ++i) {
        const int fd = hostile::connectLoopback(port);
        if (fd < 0) continue;
        hostile::sendAll(
            fd, "GET /events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
        fds.push_back(fd);
    }
    return fds;
}

class PreviewHostileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.containerRoot = root.path() / "c";
        context.zone = *foundation::loadTimeZone("Europe/Moscow");
        scope.emplace(context);
        record = files.path() / "rec.json";
        state = files.path() / "state.json";
        writeFile(record, recordJSON(300));
        writeFile(state, stateJSON(100));
    }
    void TearDown() override { scope.reset(); }

    TempDir root, files;
    std::filesystem::path record, state;
    foundation::PlatformContext context;
    std::optional<foundation::ContextScope> scope;
    host::Executor executor{extensionBundle()};
};

TEST_F(PreviewHostileTest, ConcurrentHostileClientsLeaveThePageServedAndItsFilesFollowed) {
    host::PreviewOptions options;
    options.now = "2026-12-12T12:00:00+03:00";
    options.recordFile = record.string();
    options.stateFile = state.string();
    host::PreviewServer server(extensionBundle(), executor, options);
    const int port = server.start();

    hostile::SlowSenders slow(port, 64, std::chrono::milliseconds(300));
    const auto streams = unreadStreams(port, 8);
    std::atomic<std::size_t> flooded{0};
    std::vector<std::thread> floods;
    for (int i = 0; i < 3; ++i)
        floods.emplace_back([&] { flooded += hostile::headerFlood(port, std::size_t{4} << 20); });

    // Meanwhile the page's own requests are each answered.
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    std::vector<std::string> failed;
    std::thread page([&] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(10, 0);
        while (!done) {
            const auto res = client.Get("/inputs");
            if (res && res->status == 200)
                ++answered;
            else if (failed.size() < 5)
                failed.push_back(res ? std::to_string(res->status)
                                     : httplib::to_string(res.error()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    // The record file swapped for a FIFO: an error on the page, and the state still followed.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const auto aside = files.path() / "rec.bak";
        std::filesystem::rename(record, aside);
        EXPECT_EQ(::mkfifo(record.c_str(), 0600), 0) << std::strerror(errno);
        EXPECT_TRUE(inputsUntil(port, [](const json& in) {
            return in["record"]["error"].get<std::string>().find("not a regular file") !=
                   std::string::npos;
        }));
        writeFile(state, stateJSON(100 + round));
        EXPECT_TRUE(inputsUntil(port, [&](const json& in) {
            return in["state"]["fields"]["eaten"] == std::to_string(100 + round);
        }));
        std::filesystem::remove(record);
        std::filesystem::rename(aside, record);
        writeFile(record, recordJSON(300 + round));
        EXPECT_TRUE(inputsUntil(port, [&](const json& in) {
            // The record is gone for a moment between the FIFO's removal and the file's return.
            return in["record"]["error"] == "" && in["record"]["fields"].is_object() &&
                   in["record"]["fields"]["caloriesConsumed"] == std::to_string(300 + round);
        }));
    }
    // The state file swapped for one too.
    std::filesystem::remove(state);
    EXPECT_EQ(::mkfifo(state.c_str(), 0600), 0) << std::strerror(errno);
    EXPECT_TRUE(inputsUntil(port, [](const json& in) {
        return in["state"]["error"].get<std::string>().find("not a regular file") !=
               std::string::npos;
    }));

    for (auto& f : floods) f.join();
    // The trickling heads are cut at their deadline, not left to hold the server: wait for it.
    for (const auto until = Clock::now() + std::chrono::seconds(30);
         slow.reopened() == 0 && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    done = true;
    page.join();
    slow.stop();
    for (int fd : streams) ::close(fd);
    EXPECT_TRUE(failed.empty()) << failed.front();
    EXPECT_GT(answered.load(), 0);
    EXPECT_GT(slow.reopened(), 0);
    EXPECT_GT(flooded.load(), 0u);
    server.stop();
}

TEST_F(PreviewHostileTest, AContainerFolderReplacedByRenameIsFollowed) {
    const auto c = root.path() / "c";
    const auto plist = foundation::UserDefaults::plistPath(c, kSuite);
    host::writeStoreValue(plist, kKey, recordJSON(111), host::StoredKind::data);
    host::PreviewOptions options;
    options.now = "2026-12-12T12:00:00+03:00";
    host::PreviewServer server(extensionBundle(), executor, options);
    const int port = server.start();
    ASSERT_TRUE(inputsUntil(port, [](const json& in) {
        return in["record"]["fields"].is_object() &&
               in["record"]["fields"]["caloriesConsumed"] == "111";
    }));
    // cp -a c c.new && mv c c.old && mv c.new c, then the store written.
    std::filesystem::copy(c, root.path() / "c.new", std::filesystem::copy_options::recursive);
    std::filesystem::rename(c, root.path() / "c.old");
    std::filesystem::rename(root.path() / "c.new", c);
    const auto before = server.generation();
    host::writeStoreValue(plist, kKey, recordJSON(222), host::StoredKind::data);
    EXPECT_TRUE(inputsUntil(port, [](const json& in) {
        return in["record"]["fields"].is_object() &&
               in["record"]["fields"]["caloriesConsumed"] == "222";
    }));
    // /inputs reads the store when asked; the page is told by the watch, a moment later.
    const auto toldAfter = [&server](std::uint64_t generation) {
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (server.generation() <= generation && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return server.generation() > generation;
    };
    EXPECT_TRUE(toldAfter(before)) << "the page was not told";
    // And the old folder, written now, is no longer the page's.
    const auto seen = server.generation();
    host::writeStoreValue(foundation::UserDefaults::plistPath(root.path() / "c.old", kSuite), kKey,
                          recordJSON(333), host::StoredKind::data);
    host::writeStoreValue(plist, kKey, recordJSON(444), host::StoredKind::data);
    EXPECT_TRUE(inputsUntil(port, [](const json& in) {
        return in["record"]["fields"].is_object() &&
               in["record"]["fields"]["caloriesConsumed"] == "444";
    }));
    EXPECT_TRUE(toldAfter(seen)) << "the page was not told of the new folder's write";
    server.stop();
}

// What one raw request gets back, whole, once the server closes or 10 s pass.
std::string askRaw(int port, const std::string& request) {
    const int fd = hostile::connectLoopback(port, std::chrono::seconds(10));
    if (fd < 0) return "";
    hostile::sendAll(fd, request);
    ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

TEST_F(PreviewHostileTest, HeadsPastTheirBoundsAreRefusedFirstAndRangesAreIgnored) {
    host::PreviewOptions options;
    options.now = "2026-12-12T12:00:00+03:00";
    host::PreviewServer server(extensionBundle(), executor, options);
    const int port = server.start();
    const std::string ours = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::string many;
    for (int i = 0; i < 150; ++i) many += "X-" + std::to_string(i) + ": v\r\n";
    struct Case {
        std::string request;
        std::string status;
    };
    const Case cases[] = {
        // Past the count or the size of headers: refused before the Host is looked at.
        {"GET /inputs HTTP/1.1\r\nHost: elsewhere\r\n" + many + "\r\n", "HTTP/1.1 431 "},
        {"GET /inputs HTTP/1.1\r\nHost: elsewhere\r\nX: " + std::string(20000, 'x') + "\r\n\r\n",
         "HTTP/1.1 431 "},
        {"GET /inputs HTTP/1.1\r\nHost: elsewhere\r\n\r\n", "HTTP/1.1 403 "},
        {"GET /inputs HTTP/1.1\r\n" + ours + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
         "HTTP/1.1 400 "},
        {"DELETE /inputs HTTP/1.1\r\n" + ours + "Content-Length: 3\r\n\r\nabc", "HTTP/1.1 405 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        EXPECT_EQ(askRaw(port, c.request).substr(0, c.status.size()), c.status);
    }
    // Thousands of ranges get the whole answer once.
    std::string ranges = "Range: bytes=0-0";
    for (int i = 1; i < 2600; ++i) ranges += ",0-0";
    const std::string picture =
        "GET /picture/widget/systemSmall?scale=1 HTTP/1.1\r\n" + ours + "Connection: close\r\n";
    const std::string whole = askRaw(port, picture + "\r\n");
    const std::string ranged = askRaw(port, picture + ranges + "\r\n\r\n");
    EXPECT_EQ(ranged.substr(0, 13), "HTTP/1.1 200 ");
    EXPECT_EQ(ranged.size(), whole.size());
    // Two requests in one write are answered in turn on the one connection.
    const std::string two = "GET /inputs HTTP/1.1\r\n" + ours + "\r\nGET /nowhere HTTP/1.1\r\n" +
                            ours + "Connection: close\r\n\r\n";
    const std::string replies = askRaw(port, two);
    EXPECT_EQ(replies.substr(0, 13), "HTTP/1.1 200 ");
    EXPECT_NE(replies.find("HTTP/1.1 404 "), std::string::npos);
    server.stop();
}

// The program under each hostile client, then a stop signal: it ends by itself, and its memory
// stays bounded under a flood of headers. The figures are printed; the bounds are generous.
TEST_F(PreviewHostileTest, ConcurrentHostileClientsDoNotHoldOffAStopSignal) {
    struct Kind {
        const char* name;
        std::function<std::function<void()>(int port)> start;  // returns what ends it
    };
    std::vector<Kind> kinds = {
        {"64 slow senders",
         [](int port) {
             auto slow =
                 std::make_shared<hostile::SlowSenders>(port, 64, std::chrono::milliseconds(300));
             return [slow] { slow->stop(); };
         }},
        {"8 unread event streams and 16 slow senders",
         [](int port) {
             auto fds = unreadStreams(port, 8);
             auto slow =
                 std::make_shared<hostile::SlowSenders>(port, 16, std::chrono::milliseconds(300));
             return [fds, slow] {
                 slow->stop();
                 for (int fd : fds) ::close(fd);
             };
         }},
        {"a flood of header lines",
         [](int port) {
             auto t = std::make_shared<std::thread>([port] {
                 hostile::headerFlood(port, std::size_t{30} << 20, std::chrono::seconds(5));
             });
             return [t] { t->join(); };
         }},
        {"the record file swapped for a FIFO",
         [this](int) {
             std::filesystem::rename(record, files.path() / "rec.bak");
             ::mkfifo(record.c_str(), 0600);
             return [this] {
                 std::filesystem::remove(record);
                 std::filesystem::rename(files.path() / "rec.bak", record);
             };
         }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto started =
            testing_support::startHost({"preview", "--container", (root.path() / "c").string(),
                                        "--record", record.string(), "--state", state.string()});
        const pid_t child = started.pid;
        const std::string& line = started.firstLine;
        ASSERT_GT(child, 0);
        const auto printed = json::parse(line, nullptr, false);
        ASSERT_TRUE(printed.is_object()) << line;
        const int port = printed["port"].get<int>();
        const long before = hostile::memoryOf(child).rss;
        auto end = kind.start(port);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(inputsUntil(
            port, [](const json& in) { return in.is_object(); }, std::chrono::seconds(10)));
        const auto memory = hostile::memoryOf(child);
        const auto signalled = Clock::now();
        kill(child, SIGTERM);
        int status = 0;
        bool ended = false;
        while (!(ended = waitpid(child, &status, WNOHANG) == child) &&
               Clock::now() < signalled + std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto took =
            std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        end();
        std::printf(
            "[ figure ] under %s: SIGTERM to exit %.0f ms; memory %ld KiB before, "
            "peak %ld KiB\n",
            kind.name, took, before, memory.peak);
        EXPECT_TRUE(ended) << "still running 20 s after SIGTERM";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_LT(memory.peak - before, 64 * 1024) << "KiB grown";
    }
}

}  // namespace
