#include "platform/host/store/record_source.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/property_list_check.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/store/plist_store.hpp"

namespace host {

namespace {

RecordSource fallback(std::string reason) {
    RecordSource s;
    s.reason = std::move(reason);
    return s;
}

// What the value under `key` is when it is not data: "no value" or "a string value" and such.
std::string notData(const std::filesystem::path& plist, const std::string& key) {
    try {
        const auto described = nlohmann::json::parse(describeStoreValue(plist, key));
        if (described["type"].is_null()) return "no value under " + key;
        return key + " holds a " + described["type"].get<std::string>() + " value, not data";
    } catch (const std::exception& e) {
        return "the store cannot be read: " + std::string(e.what());
    }
}

}  // namespace

std::int64_t startOfHostDay() {
    const auto calendar = foundation::Calendar::current();
    const double start = calendar.startOfDay(foundation::Date::now()).timeIntervalSince1970();
    return static_cast<std::int64_t>(std::floor(start));
}

RecordSource recordSource(const widgetkit::HostAppSide& app) {
    const auto today = startOfHostDay();
    const auto plist = foundation::UserDefaults::plistPath(foundation::containerRoot(), app.suite);
    const auto file =
        foundation::readRegularFile(plist.string(), foundation::PropertyListLimits{}.maxBytes);
    if (file.status == foundation::BoundedRead::Status::missing)
        return fallback("no store at " + plist.string());
    if (file.status == foundation::BoundedRead::Status::refused)
        return fallback("the store is not read: " + file.why);
    if (auto problem = foundation::propertyListProblem(file.bytes))
        return fallback("the store is not a property list the widget reads: " + *problem);
    const auto data = foundation::dataValueInPropertyList(file.bytes, app.recordKey);
    if (!data) return fallback(notData(plist, app.recordKey));
    const auto reading = app.readRecord(std::string(data->begin(), data->end()));
    if (!reading.day) return fallback("the record does not decode: " + reading.error);
    RecordSource s;
    s.day = reading.day;
    if (*reading.day == today) {
        s.fromStore = true;
        return s;
    }
    s.zeroedDay = true;
    s.reason = "the record is from another day (" + json::moment(*reading.day) +
               "); its goals are shown with nothing eaten today (" + json::moment(today) + ")";
    return s;
}

void addSource(json::Value& into, const RecordSource& source) {
    into["source"] = source.fromStore ? "store" : "default";
    if (source.day) into["recordDay"] = json::moment(*source.day);
    if (!source.fromStore) into["reason"] = source.reason;
}

void noteSource(std::ostream& err, const RecordSource& source) {
    if (source.fromStore) return;
    err << "quillon-widgets: "
        << (source.zeroedDay ? "a day with nothing eaten" : "the default record")
        << " is shown: " << source.reason << "\n";
}

void declareRecordOption(CLI::App& app, std::string& file) {
    app.add_option("--record", file,
                   "show this record instead of the store's (played in a store of its\n"
                   "own, written as the app writes it; the store is left as it is)")
        ->type_name("FILE|-");
}

PlayedRecord::PlayedRecord(const std::string& file, const widgetkit::HostAppSide& app) {
    if (file.empty()) return;
    const std::string bytes = readInputArgument(file);
    container_.emplace(app.suite);
    try {
        writeStoreValue(container_->plist(), app.recordKey, bytes, StoredKind::data);
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
}

}  // namespace host
