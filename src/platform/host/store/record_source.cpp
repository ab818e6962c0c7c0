#include "platform/host/store/record_source.hpp"

#include <nlohmann/json.hpp>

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

}  // namespace

RecordSource recordSource(const widgetkit::HostAppSide& app,
                          const foundation::StoreReading& reading) {
    using Status = foundation::StoreReading::Status;
    switch (reading.status) {
        case Status::notRead:
            return fallback("the widget did not read the store");
        case Status::missing:
            return fallback("no store at " + reading.path);
        case Status::refused:
            return fallback("the store is not read: " + reading.why);
        case Status::notPropertyList:
            return fallback("the store is not a property list the widget reads: " + reading.why);
        case Status::noValue:
            return fallback("no value under " + reading.key);
        case Status::notData:
            return fallback(reading.key + " holds a " + reading.valueType + " value, not data");
        case Status::data:
            break;
    }
    const auto record = app.readRecord(std::string(reading.bytes.begin(), reading.bytes.end()));
    if (!record.day) return fallback("the record does not decode: " + record.error);
    const auto today = app.today();
    RecordSource s;
    s.day = record.day;
    if (*record.day == today) {
        s.fromStore = true;
        return s;
    }
    s.zeroedDay = true;
    s.reason = "the record is from another day (" + json::moment(*record.day) +
               "); its goals are shown with nothing eaten today (" + json::moment(today) + ")";
    return s;
}

RecordSource askingProvider(const widgetkit::HostAppSide& app,
                            const std::optional<std::string>& record,
                            const std::function<void()>& ask) {
    auto context = foundation::currentContext();
    foundation::StoreReading reading;
    context.storeReading = &reading;
    if (record) {
        context.memorySuites = playedRecord(*record, app);
    }
    foundation::ContextScope scope(context);
    ask();
    return recordSource(app, reading);
}

RecordSource recordSource(const widgetkit::HostAppSide& app) {
    return askingProvider(app, std::nullopt, [&] {
        if (auto store = foundation::UserDefaults::make(app.suite)) store->data(app.recordKey);
    });
}

void addSource(json::Value& into, const RecordSource& source) {
    into["source"] = source.fromStore ? "store" : "default";
    if (source.day) into["recordDay"] = json::moment(*source.day);
    if (!source.fromStore) into["reason"] = source.reason;
}

void noteSource(std::ostream& err, const std::string& program, const RecordSource& source) {
    if (source.fromStore) return;
    err << program << ": " << (source.zeroedDay ? "a day with nothing eaten" : "the default record")
        << " is shown: " << source.reason << "\n";
}

void declareRecordOption(CLI::App& app, std::string& file) {
    app.add_option("--record", file,
                   "show this record instead of the store's (played in a store of its\n"
                   "own, written as the app writes it; the store is left as it is)")
        ->type_name("FILE|-");
}

std::shared_ptr<const std::map<std::string, std::string>> playedRecord(
    const std::string& record, const widgetkit::HostAppSide& app) {
    return std::make_shared<const std::map<std::string, std::string>>(
        std::map<std::string, std::string>{{app.suite, suiteHoldingData(app.recordKey, record)}});
}

}  // namespace host
