#include "platform/host/preview/preview_inputs.hpp"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <set>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/property_list_check.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/time_text.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

namespace host::preview {

namespace {

// Versions a person is likely to try; the running one is added.
const char* const kVersionChoices[] = {"16.0", "16.1", "16.4", "17.0", "17.5", "18.0", "18.2"};
const char* const kZoneChoices[] = {
    "UTC",        "Europe/Moscow",    "Europe/London",     "America/New_York", "America/Sao_Paulo",
    "Asia/Tokyo", "Australia/Sydney", "Pacific/Kiritimati"};
// What the page shows of the island: the compact island as one shape.
const ActivityPresentation kPagePresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded, ActivityPresentation::compact,
    ActivityPresentation::minimal};

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The members' names of a JSON object, in its order; empty for anything else.
std::vector<std::string> memberNames(const std::string& object) {
    std::vector<std::string> names;
    const auto parsed = json::Value::parse(object, nullptr, false);
    if (!parsed.is_object()) return names;
    for (const auto& [name, value] : parsed.items()) names.push_back(name);
    return names;
}

// The named members of a JSON object when each is a whole number; none otherwise.
std::optional<std::vector<std::int64_t>> integerMembers(const std::string& object,
                                                        const std::vector<std::string>& names) {
    const auto parsed = json::Value::parse(object, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    std::vector<std::int64_t> values;
    for (const auto& name : names) {
        const auto found = parsed.find(name);
        if (found == parsed.end() || !found->is_number_integer()) return std::nullopt;
        values.push_back(found->is_number_unsigned()
                             ? static_cast<std::int64_t>(found->get<std::uint64_t>())
                             : found->get<std::int64_t>());
    }
    return values;
}

std::string objectOf(const std::vector<std::string>& names,
                     const std::vector<std::int64_t>& values) {
    json::Value object = json::Value::object();
    for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = values[i];
    return object.dump();
}

// Written as text: a page's script reads numbers as doubles, which lose whole numbers past 2^53.
json::Value fieldsJSON(const std::vector<std::string>& names,
                       const std::optional<std::vector<std::int64_t>>& values) {
    if (!values) return nullptr;
    json::Value object = json::Value::object();
    for (std::size_t i = 0; i < names.size(); ++i) object[names[i]] = std::to_string((*values)[i]);
    return object;
}

// A watched file read again: never waits, so a FIFO or a device put in its place is refused,
// not opened. At the start a pipe is read as any file argument is.
std::string readWatched(const std::string& path, bool atStart) {
    if (atStart) return readInputArgument(path);
    const auto file = foundation::readRegularFile(path, std::size_t{64} << 20);
    if (file.status == foundation::BoundedRead::Status::read) return file.bytes;
    throw InputError("cannot read " + path + ": " +
                     (file.status == foundation::BoundedRead::Status::missing
                          ? std::string("no such file")
                          : file.why));
}

}  // namespace

PreviewInputs::PreviewInputs(const HostBundle& b, PreviewOptions o)
    : bundle(b),
      options(std::move(o)),
      lineContext(foundation::currentContext()),
      version(foundation::runningVersion()),
      defaultZone(foundation::currentTimeZoneName()) {
    if (options.recordFile == "-" && options.stateFile == "-")
        throw UsageError("--record and --state cannot both read standard input");
    widgets = bundle.widgets();
    for (const auto& w : widgets)
        if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w); s && !widget) widget = s;
    activity = findActivityWidget(widgets);
    if (const auto& now = options.now; !now.empty()) {
        defaultNow = parseMoment(now);
        if (!defaultNow) throw UsageError("cannot read --now " + now);
    }
    if (!bundle.app.exampleDays.empty()) {
        const std::string undated = bundle.app.exampleDays.front().record(0);
        recordFields = memberNames(undated);
        // The field the app's dating changes is the record's day.
        const auto before = integerMembers(undated, recordFields);
        const auto dated =
            bundle.app.datedRecord ? bundle.app.datedRecord(undated, 86400) : std::nullopt;
        const auto after = dated ? integerMembers(*dated, recordFields) : std::nullopt;
        for (std::size_t i = 0; before && after && i < recordFields.size(); ++i)
            if ((*before)[i] != (*after)[i]) dayField = recordFields[i];
    }
    if (!bundle.app.exampleStates.empty()) {
        stateFields = memberNames(bundle.app.exampleStates.front().json);
        state = integerMembers(bundle.app.exampleStates.front().json, stateFields);
        stateFrom = "an example state: " + bundle.app.exampleStates.front().caption;
    }

    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "quillon-preview-XXXXXX").string();
    if (ec) pattern = "/tmp/quillon-preview-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw InputError("cannot create a working folder");
    workDir.path = pattern;
    storeRoot = foundation::containerRoot();
    if (!options.recordFile.empty()) {
        storeRoot = workDir.path / "record";
        playRecordFile(true);
    }
    if (!options.stateFile.empty()) {
        stateFrom = "the state file " + options.stateFile;
        readStateFile(true);
    }
}

OwnedFolder::~OwnedFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

foundation::PlatformContext PreviewInputs::storeContext() const {
    auto context = lineContext;
    context.containerRoot = storeRoot;
    context.storeReading = nullptr;
    if (defaultNow) context.clock = foundation::fixedClock(*defaultNow);
    return context;
}

std::filesystem::path PreviewInputs::storePlist() const {
    return foundation::UserDefaults::plistPath(storeRoot, bundle.app.suite);
}

void PreviewInputs::playRecordFile(bool atStart) {
    std::string bytes;
    try {
        bytes = readWatched(options.recordFile, atStart);
    } catch (const InputError& e) {
        if (atStart) throw;
        // A file that is gone leaves no record; one that cannot be read keeps the last.
        const bool gone =
            !std::filesystem::exists(std::filesystem::symlink_status(options.recordFile));
        if (gone) removeStoreValue(storePlist(), bundle.app.recordKey);
        std::lock_guard lock(inputsMutex);
        recordError = gone ? "" : e.what();
        return;
    }
    writeStoreValue(storePlist(), bundle.app.recordKey, bytes, StoredKind::data);
    std::lock_guard lock(inputsMutex);
    recordError.clear();
}

void PreviewInputs::readStateFile(bool atStart) {
    std::string error;
    std::optional<std::vector<std::int64_t>> read;
    try {
        if (activity == nullptr)
            throw InputError("the live activity is not offered on system " + version.text());
        const auto delivery =
            widgetkit::readActivityDelivery(*activity, readWatched(options.stateFile, atStart));
        if (!delivery)
            throw InputError(options.stateFile + ": " + decodingMessage(delivery.error()));
        read = integerMembers(delivery->state.json, stateFields);
        if (!read) throw InputError(options.stateFile + ": the state has no whole numbers");
    } catch (const InputError& e) {
        if (atStart) throw;
        error = e.what();
    }
    std::lock_guard lock(inputsMutex);
    if (read) state = read;
    stateError = error;
}

void PreviewInputs::changed(const std::string& what) {
    std::lock_guard lock(eventsMutex);
    ++generation;
    lastChange = what;
    eventsChanged.notify_all();
}

json::Value PreviewInputs::document() {
    json::Value out;
    {
        std::lock_guard lock(eventsMutex);
        out["generation"] = generation;
    }
    json::Value record;
    {
        const auto context = storeContext();
        const foundation::ContextScope scope(context);
        const auto source = recordSource(bundle.app);
        addSource(record, source);
        std::optional<std::vector<std::int64_t>> values;
        const auto file = foundation::readRegularFile(storePlist().string(),
                                                      foundation::PropertyListLimits{}.maxBytes);
        if (file.status == foundation::BoundedRead::Status::read) {
            if (auto data = foundation::dataValueInPropertyList(file.bytes, bundle.app.recordKey))
                values = integerMembers(std::string(data->begin(), data->end()), recordFields);
        }
        record["fields"] = fieldsJSON(recordFields, values);
        record["today"] = bundle.app.today();
        if (!bundle.app.exampleDays.empty())
            record["defaults"] =
                fieldsJSON(recordFields,
                           integerMembers(bundle.app.exampleDays.front().record(bundle.app.today()),
                                          recordFields));
    }
    record["from"] = options.recordFile.empty() ? "the store in " + storeRoot.string()
                                                : "the record file " + options.recordFile;
    {
        std::lock_guard lock(inputsMutex);
        record["error"] = recordError;
    }
    record["names"] = recordFields;
    record["dayField"] = dayField;
    out["record"] = std::move(record);
    {
        std::lock_guard lock(inputsMutex);
        out["state"] = json::Value{{"fields", fieldsJSON(stateFields, state)},
                                   {"from", stateFrom},
                                   {"error", stateError},
                                   {"names", stateFields}};
    }
    json::Value settings{{"os-version", version.text()},
                         {"time-zone", defaultZone},
                         {"now", options.now},
                         {"device", defaultDevice().name}};
    out["settings"] = std::move(settings);
    // The phone's controls are built from the host's options table and its rules.
    out["options"] = json::Value::parse(optionTableJson());
    json::Value devicesList = json::Value::array();
    for (const auto& d : devices())
        devicesList.push_back(json::Value{{"name", d.name},
                                          {"screen", screenName(d)},
                                          {"scale", json::number(d.scale)},
                                          {"dynamicIsland", d.dynamicIsland}});
    json::Value families = json::Value::array();
    if (widget)
        for (const auto& f : widget->families) families.push_back(f.name());
    json::Value presentations = json::Value::array();
    for (auto p : kPagePresentations) presentations.push_back(std::string(toString(p)));
    json::Value sizes = json::Value::array();
    for (int i = 0; i < toolkit::kDynamicTypeSizeCount; ++i)
        sizes.push_back(std::string(toolkit::toString(static_cast<toolkit::DynamicTypeSize>(i))));
    std::set<foundation::OperatingSystemVersion> versionSet{version};
    for (const char* v : kVersionChoices)
        versionSet.insert(*foundation::OperatingSystemVersion::parse(v));
    json::Value versions = json::Value::array();
    for (const auto& v : versionSet) versions.push_back(v.text());
    json::Value zones = json::Value::array();
    zones.push_back(defaultZone);
    for (const char* z : kZoneChoices)
        if (z != defaultZone) zones.push_back(z);
    out["choices"] = json::Value{
        {"families", std::move(families)},   {"presentations", std::move(presentations)},
        {"devices", std::move(devicesList)}, {"dynamicTypes", std::move(sizes)},
        {"versions", std::move(versions)},   {"zones", std::move(zones)}};
    return out;
}

PictureRequest PreviewInputs::readPictureRequest(bool isWidget, const std::string& name,
                                                 const QueryParams& params) {
    PictureRequest r;
    r.widget = isWidget;
    r.name = name;
    if (isWidget) {
        if (widget == nullptr) throw HttpError{404, "the bundle has no widget"};
        bool declared = false;
        for (const auto& f : widget->families) declared = declared || f.name() == name;
        if (!declared) {
            std::string list;
            for (const auto& f : widget->families) list += (list.empty() ? "" : ", ") + f.name();
            throw HttpError{404, "unknown family " + name + " (" + list + ")"};
        }
    } else if (!activityPresentationNamed(name)) {
        std::string list;
        for (const auto& p : activityPresentationNames()) list += (list.empty() ? "" : ", ") + p;
        throw HttpError{404, "unknown presentation " + name + " (" + list + ")"};
    }

    const auto& fieldNames = isWidget ? recordFields : stateFields;
    std::map<std::string, std::string> given;
    for (const auto& [key, value] : params) {
        if (given.count(key)) throw HttpError{400, "parameter " + key + " is given twice"};
        given[key] = value;
    }
    std::vector<std::int64_t> values;
    std::string missing;
    for (const auto& field : fieldNames) {
        const auto found = given.find(field);
        if (found == given.end()) {
            missing += (missing.empty() ? "" : ", ") + field;
            continue;
        }
        const auto value = wholeNumber(found->second);
        if (!value)
            throw HttpError{400, field + ": " + found->second +
                                     " is not a whole number from -9223372036854775808 to "
                                     "9223372036854775807"};
        values.push_back(*value);
        given.erase(found);
    }
    if (!values.empty() && !missing.empty())
        throw HttpError{400, "give every field or none; missing " + missing};
    if (values.empty() && !isWidget)
        throw HttpError{400, "a presentation needs the state's fields: " + missing};
    if (!values.empty()) r.fields = values;

    const auto take = [&](const std::string& key) -> std::string {
        const auto found = given.find(key);
        if (found == given.end()) return "";
        std::string value = found->second;
        given.erase(found);
        if (value.empty()) throw HttpError{400, key + " is empty"};
        return value;
    };
    if (const auto gen = take("generation"); !gen.empty() && !wholeNumber(gen))
        throw HttpError{400, "generation: " + gen + " is not a whole number"};

    if (given.count("container"))
        throw HttpError{400,
                        "container is the preview's own: it shows the store it was "
                        "started with"};
    // Every other parameter is an option of the host's table; the page fills in the
    // host's own zone, clock and system version.
    OptionValues settings;
    for (auto it = given.begin(); it != given.end();) {
        if (optionNamed(it->first) == nullptr || it->first == "format") {
            ++it;
            continue;
        }
        if (it->second.empty()) throw HttpError{400, it->first + " is empty"};
        settings[it->first] = it->second;
        it = given.erase(it);
    }
    if (!given.empty()) throw HttpError{400, "unknown parameter " + given.begin()->first};
    // An address names no file of the machine: a wallpaper picture is the command line's.
    if (const auto w = settings.find("wallpaper"); w != settings.end() && !colorNamed(w->second))
        throw HttpError{400, "wallpaper: the page takes a colour (#RRGGBB), not a file"};
    if (!settings.count("time-zone")) settings["time-zone"] = defaultZone;
    if (!settings.count("os-version")) settings["os-version"] = version.text();
    if (!settings.count("now") && !options.now.empty()) settings["now"] = options.now;
    settings["format"] = "png";
    try {
        r.options = resolveOptions(settings, "");
    } catch (const UsageError& e) {
        throw HttpError{400, e.what()};
    }
    r.options.settings.container = storeRoot;

    // The key names everything the picture depends on: without typed values the store's
    // record, so its generation; without a time the host's clock, to the minute.
    r.key = std::string(isWidget ? "widget/" : "activity/") + name + "?";
    for (const auto& [k, v] : settings) r.key += k + "=" + v + "&";
    if (r.fields)
        for (auto v : *r.fields) r.key += "f=" + std::to_string(v) + "&";
    if (isWidget) {
        if (!r.fields) {
            std::lock_guard lock(eventsMutex);
            r.key += "g=" + std::to_string(generation);
        }
        if (!settings.count("now"))
            r.key += "&m=" + std::to_string(std::chrono::duration_cast<std::chrono::minutes>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count());
    }
    return r;
}

std::string PreviewInputs::fieldsObject(bool isWidget,
                                        const std::vector<std::int64_t>& values) const {
    return objectOf(isWidget ? recordFields : stateFields, values);
}

}  // namespace host::preview
