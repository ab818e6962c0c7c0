// The phone app's side of the app-group store: writing, showing and removing its values.
#include <memory>

#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"

namespace host {

namespace {

// The options every store action takes from "store".
constexpr const char* kSuiteAndKey =
    "\n  --suite NAME  the app group (default the phone app's)\n"
    "  --key KEY     the key (default the widget's record)";

struct StoreOptions {
    std::string suite;
    bool suiteGiven = false;
    std::string key;
    std::string file;
    bool today = false;
};

// The suite's property list under the host's container root.
std::filesystem::path suitePlist(const std::string& suite) {
    if (suite.empty() || suite.find('/') != std::string::npos || suite == "." || suite == "..")
        throw UsageError("--suite must be a plain name");
    return foundation::UserDefaults::plistPath(foundation::containerRoot(), suite);
}

Command writeCommand(const std::shared_ptr<StoreOptions>& o, const std::string& action,
                     StoredKind kind) {
    Command c;
    c.path = "store " + action;
    const bool data = kind == StoredKind::data;
    c.synopsis = std::string("FILE|- ") + (data ? "[--today] " : "") + "[--suite NAME] [--key KEY]";
    c.summary = data ? "the phone app's side: store bytes as data"
                     : "store the bytes as a string value (the wrong type)";
    c.description = c.summary + kSuiteAndKey;
    c.footer = "Output: {\"wrote\":\"data\"|\"string\",\"key\":K,\"bytes\":N,\"suite\":PLIST}\n";
    c.declare = [o, data](CLI::App& app) {
        app.add_option("file", o->file, "the bytes to store, or - for standard input")
            ->type_name("FILE|-");
        if (data)
            app.add_flag("--today", o->today,
                         "date the record to the start of the host's day in its time\n"
                         "zone first (it is written again as the app writes it)");
    };
    c.run = [o, action, kind](const Invocation& r) {
        if (o->file.empty()) throw UsageError("store " + action + " needs FILE or -");
        const auto plist = suitePlist(o->suite);
        auto bytes = readInputArgument(o->file);
        if (o->today) {
            auto dated = r.bundle.app.datedRecord(bytes, r.bundle.app.today());
            if (!dated)
                throw InputError(o->file + " is not a record the widget decodes: " +
                                 r.bundle.app.readRecord(bytes).error);
            bytes = std::move(*dated);
        }
        writeStoreValue(plist, o->key, bytes, kind);
        json::print(r.out, json::Value{{"wrote", kind == StoredKind::data ? "data" : "string"},
                                       {"key", o->key},
                                       {"bytes", bytes.size()},
                                       {"suite", plist.string()}});
        return 0;
    };
    return c;
}

}  // namespace

std::vector<Command> storeCommands() {
    auto o = std::make_shared<StoreOptions>();
    Command store;
    store.path = "store";
    store.synopsis = "write|write-string|show|remove [FILE|-] [--suite NAME] [--key KEY]";
    store.summary = "the phone app's side of the app-group store";
    store.listed = false;
    store.description =
        "Plays the phone app's side of the app-group store:\n"
        "  store write FILE|-         store the bytes as a data value\n"
        "  store write-string FILE|-  store the bytes as a string value (the wrong type)\n"
        "  store show                 the stored value and its type\n"
        "  store remove               remove the stored value";
    store.declare = [o](CLI::App& app) {
        app.add_option("--suite", o->suite, "the app group (default the phone app's)")
            ->type_name("NAME")
            ->each([o](const std::string&) { o->suiteGiven = true; });
        app.add_option("--key", o->key, "the key (default the widget's record)")->type_name("KEY");
    };
    store.run = [](const Invocation&) -> int {
        throw UsageError("store needs an action: write, write-string, show or remove");
    };

    Command show;
    show.path = "store show";
    show.synopsis = "[--suite NAME] [--key KEY]";
    show.summary = "the stored value and its type";
    show.description = show.summary + kSuiteAndKey;
    show.footer =
        "Output: {\"type\":\"data\",\"bytes\":N,\"utf8\":..,\"key\":K} and the like, or\n"
        "{\"type\":null,\"key\":K} when nothing is stored; for the widget's record also\n"
        "\"widget\":{\"usesToday\":true|false,\"recordDay\":T,\"reason\":..}: whether the widget\n"
        "shows the stored record today, and why not.\n";
    show.declare = [](CLI::App&) {};
    show.run = [o](const Invocation& r) {
        const auto plist = suitePlist(o->suite);
        const std::string described = describeStoreValue(plist, o->key);
        auto value = json::Value::parse(described);
        value["key"] = o->key;
        if (plist == suitePlist(r.bundle.app.suite) && o->key == r.bundle.app.recordKey) {
            const auto source = recordSource(r.bundle.app);
            json::Value widget{{"usesToday", source.fromStore}};
            if (source.day) widget["recordDay"] = json::moment(*source.day);
            if (!source.fromStore) widget["reason"] = source.reason;
            value["widget"] = std::move(widget);
        }
        json::print(r.out, value);
        return 0;
    };

    Command remove;
    remove.path = "store remove";
    remove.synopsis = "[--suite NAME] [--key KEY]";
    remove.summary = "remove the stored value";
    remove.description = remove.summary + kSuiteAndKey;
    remove.footer = "Output: {\"removed\":true|false,\"key\":K,\"suite\":PLIST}\n";
    remove.declare = [](CLI::App&) {};
    remove.run = [o](const Invocation& r) {
        const auto plist = suitePlist(o->suite);
        const bool removed = removeStoreValue(plist, o->key);
        json::print(r.out,
                    json::Value{{"removed", removed}, {"key", o->key}, {"suite", plist.string()}});
        return 0;
    };

    // The phone app's own group and key unless others are named; set once the bundle is known.
    auto defaults = [o](const Invocation& r) {
        if (!o->suiteGiven) o->suite = r.bundle.app.suite;
        if (o->key.empty()) o->key = r.bundle.app.recordKey;
    };
    std::vector<Command> all = {store, writeCommand(o, "write", StoredKind::data),
                                writeCommand(o, "write-string", StoredKind::string), show, remove};
    for (auto& c : all) {
        c.run = [defaults, run = c.run](const Invocation& r) {
            defaults(r);
            return run(r);
        };
    }
    return all;
}

}  // namespace host
