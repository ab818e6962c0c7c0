// The store and the host's inputs under hostile conditions: nothing lost, nothing hangs.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>

#include "platform/host/output/file_io.hpp"
#include "support/plist_builder.hpp"
#include "support/test_support.hpp"

namespace {

using nlohmann::json;
using testing_support::BinaryPlistBuilder;
using testing_support::readFile;
using testing_support::runHost;
using testing_support::shellQuoted;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kSuite = "group.com.quillon.zuvode-local-storage";
const std::string kToday =
    R"({"caloriesConsumed":500,"caloriesGoal":2000,"proteinsConsumed":45,"proteinsGoal":120,)"
    R"("fatsConsumed":30,"fatsGoal":70,"carbsConsumed":100,"carbsGoal":250,"dateEpoch":1797022800})";
const json kDefault = json::parse(
    R"({"caloriesConsumed":0,"caloriesGoal":2000,"proteinsConsumed":0,"proteinsGoal":150,)"
    R"("fatsConsumed":0,"fatsGoal":70,"carbsConsumed":0,"carbsGoal":250,"dateEpoch":0})");

// Runs the host in a shell with `limits` applied first (ulimit commands) and killed after 30 s
// should it hang; its output goes through a pipe, so a file-size limit bears only on the files
// the host writes itself.
testing_support::CommandResult runLimited(const std::string& limits, const std::string& args) {
    TempDir dir;
    const auto out = dir.path() / "out", err = dir.path() / "err", rc = dir.path() / "rc";
    const auto script = dir.path() / "run.sh";
    writeFile(script, "set -o pipefail\n{ (" + limits + "; exec timeout -s KILL 30 " +
                          shellQuoted(QW_BINARY) + " " + args + ") 2>&1 1>&3 | cat >" +
                          shellQuoted(err.string()) + "; } 3>&1 </dev/null | cat >" +
                          shellQuoted(out.string()) + "\necho $? >" + shellQuoted(rc.string()) +
                          "\n");
    (void)std::system(("bash " + shellQuoted(script.string())).c_str());
    const std::string status = readFile(rc);
    return {status.empty() ? -1 : std::stoi(status), readFile(out), readFile(err)};
}

class StoreSafetyTest : public ::testing::Test {
  protected:
    std::string settings() const {
        return "--container " + shellQuoted(dir.path().string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00 ";
    }
    std::filesystem::path plist() const {
        return dir.path() / kSuite / "Library" / "Preferences" / (kSuite + ".plist");
    }
    TempDir dir;
};

std::string xmlStore(const std::string& value) {
    return "<?xml version=\"1.0\"?><plist "
           "version=\"1.0\"><dict><key>nutritionWidgetSnapshot</key>" +
           value + "</dict></plist>";
}

TEST_F(StoreSafetyTest, HostileStoresShowTheDefaultRecordAtOnce) {
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
    };
    auto bytes = [](std::string b) {
        return [b](const std::filesystem::path& p) { writeFile(p, b); };
    };
    auto binary = [&](auto build) {
        BinaryPlistBuilder b;
        const auto key = b.ascii("nutritionWidgetSnapshot");
        const auto value = build(b);
        return bytes(b.finish(b.dict({key}, {value})));
    };
    std::string deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>other</key>";
    for (int i = 0; i < 200'000; ++i) deepXml += "<array>";
    for (int i = 0; i < 200'000; ++i) deepXml += "</array>";
    deepXml += "</dict></plist>";
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        {"a device",
         [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"XML nested 200,000 deep", bytes(deepXml)},
        {"binary nested 100,000 deep", binary([](BinaryPlistBuilder& b) {
             auto inner = b.array({});
             for (int i = 0; i < 100'000; ++i) inner = b.array({inner});
             return inner;
         })},
        {"shared references that expand", binary([](BinaryPlistBuilder& b) {
             auto last = b.array({});
             for (int i = 0; i < 40; ++i) last = b.array({last, last});
             return last;
         })},
        {"a suite past the size limit",
         [&](const std::filesystem::path& p) {
             writeFile(p, xmlStore("<data>" + std::string(100, 'A') + "</data>"));
             std::filesystem::resize_file(p, (std::uintmax_t{64} << 20) + 1);
         }},
        {"a string of bytes that are not UTF-8",
         binary([](BinaryPlistBuilder& b) { return b.ascii("\xc3"); })},
        {"a string", bytes(xmlStore("<string>" + kToday + "</string>"))},
        {"an integer", bytes(xmlStore("<integer>1</integer>"))},
        {"a real", bytes(xmlStore("<real>1.5</real>"))},
        {"a boolean", bytes(xmlStore("<true/>"))},
        {"a date", bytes(xmlStore("<date>2026-12-12T09:00:00Z</date>"))},
        {"an array", bytes(xmlStore("<array><data>e30=</data></array>"))},
        {"a dictionary", bytes(xmlStore("<dict/>"))},
    };
    // A hang or a runaway parser is cut short by these limits, and fails the case.
    std::string limits = "ulimit -t 20";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    limits += "; ulimit -v 1000000";
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path() / kSuite);
        std::filesystem::create_directories(plist().parent_path());
        c.make(plist());
        for (const char* command : {"timeline", "snapshot"}) {
            SCOPED_TRACE(command);
            const auto r = runLimited(limits, std::string(command) + " " + settings());
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const auto out = json::parse(r.out);
            const auto& entry = out.contains("entries") ? out["entries"][0] : out;
            EXPECT_EQ(entry["snapshot"], kDefault);
        }
    }
}

TEST_F(StoreSafetyTest, AFailedWriteLeavesTheOldFileAndItsOtherKeys) {
    ASSERT_EQ(runHost("store write - --key other " + settings(), "kept").exitCode, 0);
    ASSERT_EQ(runHost("store write - " + settings(), kToday).exitCode, 0);
    const std::string before = readFile(plist());
    const auto input = dir.path() / "bigger.json";
    writeFile(input, kToday + std::string(4096, ' '));
    const auto r =
        runLimited("ulimit -f 0", "store write " + shellQuoted(input.string()) + " " + settings());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(plist()), before);
    for (const auto& entry : std::filesystem::directory_iterator(plist().parent_path()))
        EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
    const auto other = json::parse(runHost("store show --key other " + settings()).out);
    EXPECT_EQ(other["utf8"], "kept");
    EXPECT_EQ(json::parse(runHost("snapshot " + settings()).out)["snapshot"], json::parse(kToday));
}

TEST_F(StoreSafetyTest, TwoWritersOfDifferentKeysLoseNoWrite) {
    // A large suite makes each read-modify-write slow enough for the two to overlap.
    ASSERT_EQ(
        runHost("store write - --key ballast " + settings(), std::string(2 << 20, 'b')).exitCode,
        0);
    constexpr int kWrites = 25;
    auto writer = [&](char name) {
        for (int i = 0; i < kWrites; ++i)
            runHost("store write - --key " + std::string(1, name) + std::to_string(i) + " " +
                        settings(),
                    "v");
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    for (char name : {'a', 'b'}) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string key = std::string(1, name) + std::to_string(i);
            SCOPED_TRACE(key);
            const auto shown =
                json::parse(runHost("store show --key " + key + " " + settings()).out);
            EXPECT_EQ(shown["type"], "data");
        }
    }
}

TEST_F(StoreSafetyTest, AWriteKeepsModeOwnerAndLinksAndClearsWhatDeadWritersLeft) {
    ASSERT_EQ(runHost("store write - " + settings(), kToday).exitCode, 0);
    ::chmod(plist().c_str(), 0600);
    // A writer that died mid-write left its temporary file.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ::waitpid(dead, nullptr, 0);
    const auto leftover = plist().string() + ".tmp-" + std::to_string(dead);
    writeFile(leftover, "half");

    ASSERT_EQ(runHost("store write - --key other " + settings(), "x").exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat(plist().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_FALSE(std::filesystem::exists(leftover));

    // A suite that links elsewhere is written through the link, which stays.
    const auto elsewhere = dir.path() / "elsewhere.plist";
    std::filesystem::rename(plist(), elsewhere);
    std::filesystem::create_symlink(elsewhere, plist());
    ASSERT_EQ(runHost("store write - --key third " + settings(), "y").exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(plist()));
    EXPECT_EQ(json::parse(runHost("store show --key third " + settings()).out)["utf8"], "y");
    EXPECT_EQ(json::parse(runHost("snapshot " + settings()).out)["snapshot"], json::parse(kToday));
    ASSERT_EQ(::stat(elsewhere.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Another process that watches the folder sees each temporary copy as it is created and as it is
// written: at no moment is it readable by more than the file it replaces.
TEST_F(StoreSafetyTest, TheTemporaryCopyIsNeverReadableByMoreThanTheFile) {
    const auto file = dir.path() / "secret.plist";
    writeFile(file, "old");
    ::chmod(file.c_str(), 0600);
    const mode_t previousMask = ::umask(022);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_FROM),
              0);
    std::atomic<bool> done{false};
    std::set<unsigned> modes;
    std::thread observer([&] {
        alignas(struct inotify_event) char buffer[4096];
        pollfd fd{watch, POLLIN, 0};
        while (!done) {
            if (poll(&fd, 1, 50) <= 0) continue;
            const ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
                const std::string name = event->len > 0 ? event->name : "";
                struct stat info {};
                if (name.find(".tmp-") != std::string::npos &&
                    ::stat((dir.path() / name).c_str(), &info) == 0)
                    modes.insert(info.st_mode & 0777);
            }
        }
    });
    const std::string large(std::size_t{2} << 20, 's');
    for (int i = 0; i < 20; ++i) host::replaceFile(file, large);
    done = true;
    observer.join();
    ::close(watch);
    ::umask(previousMask);
    EXPECT_FALSE(modes.empty());
    for (const unsigned mode : modes) EXPECT_EQ(mode, 0600u) << std::oct << mode;
    EXPECT_EQ(readFile(file).size(), large.size());
}

// A scratch file is rewritten in place: a shorter value must not keep the longer one's tail.
TEST_F(StoreSafetyTest, AScratchRewriteHoldsExactlyTheNewBytes) {
    const auto file = dir.path() / "scratch.plist";
    host::replaceFile(file, std::string(5000, 'l'), host::Durability::scratch);
    host::replaceFile(file, "short", host::Durability::scratch);
    EXPECT_EQ(readFile(file), "short");
}

TEST_F(StoreSafetyTest, WritesTheReaderCouldNotReadAreRefusedAndTheStoreStaysUsable) {
    ASSERT_EQ(runHost("store write - " + settings(), kToday).exitCode, 0);
    const std::string before = readFile(plist());
    struct Case {
        std::string name;
        std::string args;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"a string that is not UTF-8", "store write-string --key note -", "\xc3", "UTF-8"},
        {"a string with a surrogate", "store write-string --key note -", "\xed\xa0\x80", "UTF-8"},
        {"a string with a NUL", "store write-string --key note -", std::string("a\0b", 3), "NUL"},
        {"a value past the store's limit", "store write --key big -",
         std::string((64 << 20) + 1, 'x'), "64 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runHost(c.args + " " + settings(), c.input);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readFile(plist()), before);
    }
    // Two values that each fit but together do not.
    ASSERT_EQ(
        runHost("store write --key half - " + settings(), std::string(40 << 20, 'h')).exitCode, 0);
    const auto r = runHost("store write --key more - " + settings(), std::string(30 << 20, 'm'));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no longer be readable"), std::string::npos) << r.err;
    EXPECT_EQ(json::parse(runHost("snapshot " + settings()).out)["snapshot"], json::parse(kToday));
    EXPECT_EQ(runHost("store write-string --key note - " + settings(), "ж").exitCode, 0);
    EXPECT_EQ(json::parse(runHost("snapshot " + settings()).out)["snapshot"], json::parse(kToday));
}

}  // namespace

namespace {

// Every file under `dir` with its bytes, to tell whether a folder changed.
std::map<std::string, std::string> contents(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = readFile(e.path());
    return files;
}

class OutputSafetyTest : public ::testing::Test {
  protected:
    std::string settings() const {
        return " --container " + shellQuoted((dir.path() / "c").string()) +
               " --time-zone Europe/Moscow --now 2026-12-12T12:00:00+03:00";
    }
    TempDir dir;
};

const std::string kState = R"({"eaten":900,"target":2000,"protein":40,"fat":20,"carbs":100})";

TEST_F(OutputSafetyTest, AFailedGalleryLeavesThePreviousOneAsItWas) {
    const auto out = dir.path() / "gallery";
    const auto good = dir.path() / "good.json", bad = dir.path() / "bad.json";
    writeFile(good, kState);
    writeFile(bad, R"({"eaten":"lots"})");
    ASSERT_EQ(runHost("gallery --scale 1 --out " + shellQuoted(out.string()) + " --state " +
                      shellQuoted(good.string()) + settings())
                  .exitCode,
              0);
    const auto before = contents(out);
    ASSERT_TRUE(before.count("index.html"));
    const auto r =
        runHost("gallery --scale 1 --out " + shellQuoted(out.string()) + " --state " +
                shellQuoted(good.string()) + " --state " + shellQuoted(bad.string()) + settings());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("bad.json"), std::string::npos) << r.err;
    EXPECT_EQ(contents(out), before);
    // Nothing is left beside it either.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

    // A gallery into a fresh folder that fails creates nothing.
    const auto fresh = dir.path() / "fresh";
    EXPECT_EQ(runHost("gallery --scale 1 --out " + shellQuoted(fresh.string()) + " --state " +
                      shellQuoted(bad.string()) + settings())
                  .exitCode,
              1);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(OutputSafetyTest, APictureThatCannotBeWrittenLeavesTheOldOne) {
    const auto picture = dir.path() / "small.png";
    ASSERT_EQ(runHost("render --family systemSmall --format png --scale 1 --out " +
                      shellQuoted(picture.string()) + settings())
                  .exitCode,
              0);
    const std::string before = readFile(picture);
    ASSERT_GT(before.size(), 1024u);
    // Room for a kilobyte only: the new, larger picture cannot be written whole.
    const auto r =
        runLimited("ulimit -f 1", "render --family systemSmall --format png --scale 3 --out " +
                                      shellQuoted(picture.string()) + settings());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(picture), before);
}

TEST_F(OutputSafetyTest, FileArgumentsReadPipesAndNameAFolderAsOne) {
    const auto fifo = dir.path() / "state.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer blocks until the host opens the pipe, as a process substitution does.
    std::thread writer([&] { std::ofstream(fifo) << kState; });
    const auto r = runHost("activity --state " + shellQuoted(fifo.string()) +
                           " --presentation minimal --format tree" + settings());
    writer.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    writeFile(dir.path() / "state.json", kState);
    const auto fromFile =
        runHost("activity --state " + shellQuoted((dir.path() / "state.json").string()) +
                " --presentation minimal --format tree" + settings());
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(r.out, fromFile.out);

    const auto folder = runHost("activity --state " + shellQuoted(dir.path().string()) +
                                " --presentation minimal --format tree" + settings());
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

}  // namespace
