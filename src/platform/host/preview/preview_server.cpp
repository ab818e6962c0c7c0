#include "platform/host/preview/preview_server.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/foundation/calendar.hpp"
#include "platform/foundation/os_version.hpp"
#include "platform/foundation/property_list_check.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/draw_options.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/output/time_text.hpp"
#include "platform/host/preview/file_watch.hpp"
#include "platform/host/preview/picture_cache.hpp"
#include "platform/host/preview/preview_page.hpp"
#include "platform/host/store/plist_store.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

extern char** environ;

namespace host {

namespace {

// Requests carry their values in the address; a body is never needed.
constexpr std::size_t kMaxBody = 16 * 1024;
// Each open event stream holds one of the server's threads.
constexpr int kMaxStreams = 8;
constexpr int kThreads = 24;
constexpr auto kHeartbeat = std::chrono::seconds(10);

// Versions a person is likely to try; the running one is added.
const char* const kVersionChoices[] = {"16.0", "16.1", "16.4", "17.0", "17.5", "18.0", "18.2"};
const char* const kZoneChoices[] = {
    "UTC",        "Europe/Moscow",    "Europe/London",     "America/New_York", "America/Sao_Paulo",
    "Asia/Tokyo", "Australia/Sydney", "Pacific/Kiritimati"};
// What the page shows of the island: the compact island as one shape.
const ActivityPresentation kPagePresentations[] = {
    ActivityPresentation::lockScreen, ActivityPresentation::expanded, ActivityPresentation::compact,
    ActivityPresentation::minimal};

// A request refused or failed, with the status and one line that says why.
struct HttpError {
    int status;
    std::string reason;
};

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

std::string firstLine(std::string text) {
    if (const auto end = text.find('\n'); end != std::string::npos) text.erase(end);
    const std::string prefix = "quillon-widgets: ";
    if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
    return text;
}

std::string randomToken() {
    std::random_device device;
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string token;
    for (int i = 0; i < 22; ++i) token += kDigits[device() % 62];
    return token;
}

// A picture asked for: what to draw, the values it shows and the phone's setup, each checked.
struct PictureRequest {
    bool widget = true;
    std::string name;                                 // family or presentation
    std::optional<std::vector<std::int64_t>> fields;  // the record's or the state's
    std::map<std::string, std::string> draw;          // the drawing options given, as the CLI
    std::string version;                              // the system version, as given
    std::string zone;
    std::string nowText;  // empty: the host's clock
    std::optional<foundation::Date> now;
    std::string key;  // the cache's key
};

}  // namespace

struct PreviewServer::Impl {
    const HostBundle& bundle;
    PreviewOptions options;
    std::vector<widgetkit::HostWidget> widgets;
    const widgetkit::HostStaticWidget* widget = nullptr;
    const widgetkit::HostActivityWidget* activity = nullptr;
    foundation::OperatingSystemVersion version;
    std::string defaultZone;
    std::optional<foundation::Date> defaultNow;
    std::vector<std::string> recordFields, stateFields;
    std::string dayField;  // the record's field that holds its day, when the app dates records
    PictureCache cache;

    // A folder of the server's own: the record file's store, the store for values typed on the
    // page, and the files handed to the drawing processes.
    std::filesystem::path workDir;
    std::filesystem::path storeRoot;   // where the record shown without typed values lives
    std::filesystem::path fieldsRoot;  // a store for typed values
    std::filesystem::path typedPlist;  // its suite
    std::atomic<std::uint64_t> fileCounter{0};

    // The platform's settings (container, zone, clock) are the process's: a request that reads
    // the store sets them, reads and puts them back while holding this.
    std::mutex hostMutex;

    std::mutex inputsMutex;  // the state below
    std::optional<std::vector<std::int64_t>> state;
    std::string stateFrom, stateError;

    std::mutex eventsMutex;  // the generation's waiters and the streams
    std::condition_variable eventsChanged;
    std::uint64_t generation = 0;
    std::string lastChange;
    bool stopping = false;
    int streams = 0;

    httplib::Server server;
    std::thread listener;
    std::unique_ptr<FileWatch> watch;
    int port = 0;
    bool started = false;

    Impl(const HostBundle& b, PreviewOptions o)
        : bundle(b),
          options(std::move(o)),
          version(foundation::operatingSystemVersion()),
          defaultZone(foundation::currentTimeZoneName()),
          cache(options.cacheEntries, options.cacheBytes) {}

    ~Impl() {
        std::error_code ec;
        if (!workDir.empty()) std::filesystem::remove_all(workDir, ec);
    }

    // ---- the host's settings for one request ----------------------------------------------

    void restoreClock() const {
        if (defaultNow)
            foundation::setClock([m = *defaultNow] { return m; });
        else
            foundation::useSystemClock();
    }

    // Sets the container root, zone and clock for as long as it lives; the caller holds
    // hostMutex.
    class Settings {
      public:
        Settings(const Impl& impl, const std::filesystem::path& root, const std::string& zone,
                 std::optional<foundation::Date> now)
            : impl_(impl),
              root_(foundation::containerRoot()),
              zone_(foundation::currentTimeZoneName()) {
            if (!foundation::setCurrentTimeZone(zone))
                throw HttpError{
                    400, "unknown time zone " + zone + " (an IANA name such as Europe/Moscow)"};
            foundation::setContainerRoot(root);
            if (!now) now = impl.defaultNow;
            if (now)
                foundation::setClock([m = *now] { return m; });
            else
                foundation::useSystemClock();
        }
        ~Settings() {
            foundation::setContainerRoot(root_);
            foundation::setCurrentTimeZone(zone_);
            impl_.restoreClock();
        }
        Settings(const Settings&) = delete;
        Settings& operator=(const Settings&) = delete;

      private:
        const Impl& impl_;
        std::filesystem::path root_;
        std::string zone_;
    };

    // ---- inputs --------------------------------------------------------------------------

    std::filesystem::path storePlist() const {
        return foundation::UserDefaults::plistPath(storeRoot, bundle.app.suite);
    }

    // Plays the record file's bytes in the server's own store, as the app writes them; a file
    // that is gone leaves the store without a value.
    void playRecordFile(bool atStart) {
        std::string bytes;
        try {
            bytes = readInputArgument(options.recordFile);
        } catch (const InputError&) {
            if (atStart) throw;
            std::lock_guard lock(hostMutex);
            removeStoreValue(storePlist(), bundle.app.recordKey);
            return;
        }
        std::lock_guard lock(hostMutex);
        try {
            writeStoreValue(storePlist(), bundle.app.recordKey, bytes, StoredKind::data);
        } catch (const std::runtime_error& e) {
            throw InputError(e.what());
        }
    }

    // Reads the state file; at the start a file that cannot be read or decoded ends the
    // command, later the last good state stays and the page says why.
    void readStateFile(bool atStart) {
        std::string error;
        std::optional<std::vector<std::int64_t>> read;
        try {
            if (activity == nullptr)
                throw InputError("the live activity is not offered on system " + version.text());
            const auto delivery =
                widgetkit::readActivityDelivery(*activity, readInputArgument(options.stateFile));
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

    void changed(const std::string& what) {
        std::lock_guard lock(eventsMutex);
        ++generation;
        lastChange = what;
        eventsChanged.notify_all();
    }

    json::Value inputs() {
        json::Value out;
        {
            std::lock_guard lock(eventsMutex);
            out["generation"] = generation;
        }
        json::Value record;
        {
            std::lock_guard lock(hostMutex);
            Settings settings(*this, storeRoot, defaultZone, std::nullopt);
            const auto source = recordSource(bundle.app);
            addSource(record, source);
            std::optional<std::vector<std::int64_t>> values;
            const auto file = foundation::readRegularFile(
                storePlist().string(), foundation::PropertyListLimits{}.maxBytes);
            if (file.status == foundation::BoundedRead::Status::read) {
                if (auto data =
                        foundation::dataValueInPropertyList(file.bytes, bundle.app.recordKey))
                    values = integerMembers(std::string(data->begin(), data->end()), recordFields);
            }
            record["fields"] = fieldsJSON(recordFields, values);
            record["today"] = startOfHostDay();
            if (!bundle.app.exampleDays.empty())
                record["defaults"] = fieldsJSON(
                    recordFields,
                    integerMembers(bundle.app.exampleDays.front().record(startOfHostDay()),
                                   recordFields));
        }
        record["from"] = options.recordFile.empty() ? "the store in " + storeRoot.string()
                                                    : "the record file " + options.recordFile;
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
            sizes.push_back(
                std::string(toolkit::toString(static_cast<toolkit::DynamicTypeSize>(i))));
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

    // ---- pictures ------------------------------------------------------------------------

    PictureRequest readPictureRequest(bool isWidget, const std::string& name,
                                      const httplib::Request& req) {
        PictureRequest r;
        r.widget = isWidget;
        r.name = name;
        if (isWidget) {
            if (widget == nullptr) throw HttpError{404, "the bundle has no widget"};
            bool declared = false;
            for (const auto& f : widget->families) declared = declared || f.name() == name;
            if (!declared) {
                std::string list;
                for (const auto& f : widget->families)
                    list += (list.empty() ? "" : ", ") + f.name();
                throw HttpError{404, "unknown family " + name + " (" + list + ")"};
            }
        } else if (!activityPresentationNamed(name)) {
            std::string list;
            for (const auto& p : activityPresentationNames())
                list += (list.empty() ? "" : ", ") + p;
            throw HttpError{404, "unknown presentation " + name + " (" + list + ")"};
        }

        const auto& fieldNames = isWidget ? recordFields : stateFields;
        std::map<std::string, std::string> given;
        for (const auto& [key, value] : req.params) {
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

        const std::string device = take("device");
        if (!device.empty() && !deviceNamed(device))
            throw HttpError{400, "unknown device " + device + " (" + deviceNames() + ")"};
        const std::string scale = take("scale");
        if (!scale.empty() && scale != "1" && scale != "2" && scale != "3")
            throw HttpError{400, "scale: " + scale + " is not 1, 2 or 3"};
        const std::string mode = take("rendering-mode");
        if (!mode.empty() && mode != "fullColor" && mode != "accented")
            throw HttpError{400, "unknown rendering mode " + mode + " (fullColor, accented)"};
        const std::string tint = take("tint");
        if (!tint.empty() && !colorNamed(tint))
            throw HttpError{400, "tint: " + tint + " is not a colour #RRGGBB"};
        const std::string scheme = take("color-scheme");
        if (!scheme.empty() && scheme != "light" && scheme != "dark")
            throw HttpError{400, "unknown colour scheme " + scheme + " (light, dark)"};
        const std::string size = take("dynamic-type");
        if (!size.empty() && !dynamicTypeSizeNamed(size))
            throw HttpError{400, "unknown text size " + size};
        const std::string wallpaper = take("wallpaper");
        if (!wallpaper.empty() && !colorNamed(wallpaper))
            throw HttpError{400, "wallpaper: " + wallpaper + " is not a colour #RRGGBB"};

        r.version = take("os-version");
        auto running = version;
        if (!r.version.empty()) {
            const auto parsed = foundation::OperatingSystemVersion::parse(r.version);
            if (!parsed) throw HttpError{400, "os-version: " + r.version + " is not X.Y or X.Y.Z"};
            running = *parsed;
        }
        r.version = running.text();
        if (mode == "accented" && running < foundation::OperatingSystemVersion{18, 0, 0})
            throw HttpError{400,
                            "rendering-mode accented needs system 18.0 or later: the home "
                            "screen is tinted only from 18.0"};
        if (!tint.empty() && mode != "accented")
            throw HttpError{400,
                            "tint colours the accented home screen: give rendering-mode "
                            "accented with it"};

        r.zone = take("time-zone");
        if (r.zone.empty()) r.zone = defaultZone;
        r.nowText = take("now");
        if (!r.nowText.empty()) {
            r.now = parseMoment(r.nowText);
            if (!r.now)
                throw HttpError{400, "now: cannot read " + r.nowText +
                                         " (ISO-8601 with offset, or @seconds, from " +
                                         kMomentRange + ")"};
        }
        if (!given.empty()) throw HttpError{400, "unknown parameter " + given.begin()->first};

        for (const auto& [key, value] :
             {std::pair<const char*, const std::string&>{"device", device},
              {"scale", scale},
              {"rendering-mode", mode},
              {"tint", tint},
              {"color-scheme", scheme},
              {"dynamic-type", size},
              {"wallpaper", wallpaper}})
            if (!value.empty()) r.draw[key] = value;

        // The key names everything the picture depends on: without typed values the store's
        // record, so its generation; without a time the host's clock, to the minute.
        r.key = std::string(isWidget ? "widget/" : "activity/") + name + "?v=" + r.version +
                "&z=" + r.zone;
        for (const auto& [k, v] : r.draw) r.key += "&" + k + "=" + v;
        if (r.fields)
            for (auto v : *r.fields) r.key += "&f=" + std::to_string(v);
        if (isWidget) {
            if (!r.fields) {
                std::lock_guard lock(eventsMutex);
                r.key += "&g=" + std::to_string(generation);
            }
            if (!r.now && !defaultNow)
                r.key +=
                    "&m=" + std::to_string(std::chrono::duration_cast<std::chrono::minutes>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
            else
                r.key += "&t=" + (r.now ? r.nowText : options.now);
        }
        return r;
    }

    DrawOptions drawOptionsFor(const PictureRequest& r) const {
        DrawChoice choice;
        choice.format = "png";
        const auto get = [&](const char* key) {
            const auto found = r.draw.find(key);
            return found == r.draw.end() ? std::string() : found->second;
        };
        choice.device = get("device");
        choice.scale = get("scale");
        choice.renderingMode = get("rendering-mode");
        choice.tint = get("tint");
        choice.colorScheme = get("color-scheme");
        choice.dynamicType = get("dynamic-type");
        choice.wallpaper = get("wallpaper");
        return drawOptions(choice);
    }

    std::string drawHere(const PictureRequest& r) {
        const DrawOptions options = drawOptionsFor(r);
        Picture picture;
        if (r.widget) {
            const auto family = widgetkit::WidgetFamily::named(r.name);
            std::optional<widgetkit::HostEntry> entry;
            {
                std::lock_guard lock(hostMutex);
                std::filesystem::path root = storeRoot;
                if (r.fields) {
                    // The typed record in a store only this server reads, under the lock: written
                    // in place, without the app's lock and flush, which would cost more than the
                    // picture.
                    root = fieldsRoot;
                    std::ofstream file(typedPlist, std::ios::binary | std::ios::trunc);
                    file << suiteHoldingData(bundle.app.recordKey,
                                             objectOf(recordFields, *r.fields));
                    file.close();
                    if (!file) throw HttpError{500, "cannot write " + typedPlist.string()};
                }
                Settings settings(*this, root, r.zone, r.now);
                widgetkit::TimelineProviderContext context;
                context.family = family;
                entry = firstEntry(requestTimeline(*widget, context));
            }
            widgetkit::EnvironmentScope scope({family});
            picture = drawWidget(widget->content(*entry), family, options);
        } else {
            if (activity == nullptr)
                throw HttpError{422, "the live activity is not offered on system " + r.version};
            const auto presentation = *activityPresentationNamed(r.name);
            if (inIsland(presentation) && !options.device->dynamicIsland)
                throw HttpError{422, "the " + options.device->name + " phone (" +
                                         screenName(*options.device) + ") has no Dynamic Island"};
            {
                std::lock_guard lock(hostMutex);
                Settings settings(*this, storeRoot, r.zone, r.now);  // checks the zone
            }
            const auto delivery =
                widgetkit::readActivityDelivery(*activity, objectOf(stateFields, *r.fields));
            if (!delivery) throw HttpError{400, decodingMessage(delivery.error())};
            const widgetkit::HostActivityContext context{activity->defaultAttributes(),
                                                         delivery->state};
            picture = drawActivity(activityPresentationContent(*activity, context, presentation),
                                   options);
        }
        if (!picture.wrongFaces.empty())
            throw HttpError{500, "text drawn in a fallback face: " + picture.wrongFaces.front()};
        return std::move(picture.bytes);
    }

    // Another system version is drawn by the host program in a process of its own.
    std::string drawElsewhere(const PictureRequest& r) {
        const std::string n = std::to_string(++fileCounter);
        const auto out = workDir / ("picture-" + n + ".png");
        const auto errors = workDir / ("picture-" + n + ".txt");
        const auto input = workDir / ("input-" + n + ".json");
        std::vector<std::string> args = {options.program.string()};
        if (r.widget) {
            args.insert(args.end(), {"render", "--family", r.name});
            if (r.fields) {
                writeOutput(input.string(), objectOf(recordFields, *r.fields));
                args.insert(args.end(), {"--record", input.string()});
            } else {
                args.insert(args.end(), {"--container", storeRoot.string()});
            }
        } else {
            writeOutput(input.string(), objectOf(stateFields, *r.fields));
            args.insert(args.end(),
                        {"activity", "--state", input.string(), "--presentation", r.name});
        }
        args.insert(args.end(), {"--format", "png", "--out", out.string(), "--os-version",
                                 r.version, "--time-zone", r.zone});
        const std::string now = r.now ? r.nowText : options.now;
        if (!now.empty()) args.insert(args.end(), {"--now", now});
        for (const auto& [k, v] : r.draw) args.insert(args.end(), {"--" + k, v});

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned == 0)
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        std::error_code ec;
        std::string bytes, message;
        try {
            if (spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                bytes = readFileArgument(out.string());
            else if (spawned == 0)
                message = firstLine(readFileArgument(errors.string()));
        } catch (const std::exception&) {
        }
        for (const auto& p : {out, errors, input}) std::filesystem::remove(p, ec);
        if (spawned != 0) throw HttpError{500, "cannot run " + args.front()};
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 2)
            throw HttpError{500, "the drawing process failed" +
                                     (message.empty() ? std::string() : ": " + message)};
        if (WEXITSTATUS(status) == 2) throw HttpError{400, message};
        if (WEXITSTATUS(status) == 1) throw HttpError{422, message};
        if (bytes.empty()) throw HttpError{500, "the drawing process wrote no picture"};
        return bytes;
    }

    std::shared_ptr<const std::string> picture(const PictureRequest& r) {
        if (auto kept = cache.find(r.key)) return kept;
        auto bytes = std::make_shared<const std::string>(
            r.version == version.text() ? drawHere(r) : drawElsewhere(r));
        cache.insert(r.key, bytes);
        return bytes;
    }

    // ---- serving -------------------------------------------------------------------------

    static void fail(httplib::Response& res, int status, const std::string& reason) {
        res.status = status;
        res.set_content(reason + "\n", "text/plain; charset=utf-8");
    }

    template <class Handler>
    static void answer(httplib::Response& res, Handler handler) {
        try {
            handler();
        } catch (const HttpError& e) {
            fail(res, e.status, e.reason);
        } catch (const UsageError& e) {
            fail(res, 400, firstLine(e.what()));
        } catch (const InputError& e) {
            fail(res, 422, firstLine(e.what()));
        } catch (const std::exception& e) {
            fail(res, 500, firstLine(e.what()));
        }
    }

    void serveEvents(httplib::Response& res) {
        {
            std::lock_guard lock(eventsMutex);
            if (stopping) throw HttpError{503, "the preview is stopping"};
            if (streams >= kMaxStreams)
                throw HttpError{503, "too many event streams open; close a page"};
            ++streams;
        }
        res.set_header("Cache-Control", "no-store");
        auto seen = std::make_shared<std::optional<std::uint64_t>>();
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen](std::size_t, httplib::DataSink& sink) {
                std::unique_lock lock(eventsMutex);
                if (*seen)
                    eventsChanged.wait_for(lock, kHeartbeat,
                                           [&] { return stopping || generation != **seen; });
                if (stopping) {
                    lock.unlock();
                    sink.done();
                    return true;
                }
                std::string message;
                if (!*seen) {
                    message = "retry: 500\nevent: hello\ndata: " +
                              json::Value{{"generation", generation}}.dump() + "\n\n";
                } else if (generation != **seen) {
                    message = "event: change\ndata: " +
                              json::Value{{"generation", generation}, {"what", lastChange}}.dump() +
                              "\n\n";
                } else {
                    message = ": still here\n\n";
                }
                *seen = generation;
                lock.unlock();
                return sink.is_writable() && sink.write(message.data(), message.size());
            },
            [this](bool) {
                std::lock_guard lock(eventsMutex);
                --streams;
            });
    }

    void route() {
        server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
        server.set_payload_max_length(kMaxBody);
        server.set_keep_alive_max_count(100);
        server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                    {"Referrer-Policy", "no-referrer"},
                                    {"Cross-Origin-Resource-Policy", "same-origin"},
                                    {"X-Frame-Options", "DENY"}});
        // Only the page's own origin is answered: a name that resolves to the loopback address
        // from another site (DNS rebinding) is refused.
        server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
            const std::string host = req.get_header_value("Host");
            const std::string port = std::to_string(this->port);
            if (host != "127.0.0.1:" + port && host != "localhost:" + port) {
                fail(res, 403, "the preview answers only at 127.0.0.1:" + port);
                // A body it sent is not read: the connection cannot carry another request.
                res.set_header("Connection", "close");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Other methods get their body read (and refused past the limit) before the answer, so
        // that the connection stays usable.
        const auto onlyGet = [](const httplib::Request&, httplib::Response& res) {
            fail(res, 405, "only GET is served");
            res.set_header("Allow", "GET, HEAD");
        };
        server.Post(".*", onlyGet);
        server.Put(".*", onlyGet);
        server.Patch(".*", onlyGet);
        server.Delete(".*", onlyGet);
        server.Options(".*", onlyGet);
        server.Get("/", [](const httplib::Request& req, httplib::Response& res) {
            answer(res, [&] {
                if (!req.params.empty()) throw HttpError{400, "the page takes no parameters"};
                const std::string nonce = randomToken();
                res.set_header("Content-Security-Policy",
                               "default-src 'self'; script-src 'nonce-" + nonce +
                                   "'; style-src 'nonce-" + nonce +
                                   "'; img-src 'self'; connect-src 'self'; object-src 'none'; "
                                   "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
                res.set_header("Cache-Control", "no-store");
                res.set_content(previewPage(nonce), "text/html; charset=utf-8");
            });
        });
        server.Get("/inputs", [this](const httplib::Request& req, httplib::Response& res) {
            answer(res, [&] {
                if (!req.params.empty()) throw HttpError{400, "inputs take no parameters"};
                res.set_header("Cache-Control", "no-store");
                res.set_content(inputs().dump(), "application/json");
            });
        });
        server.Get(R"(/picture/(widget|activity)/([A-Za-z0-9]{1,40}))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       answer(res, [&] {
                           const auto request =
                               readPictureRequest(req.matches[1] == "widget", req.matches[2], req);
                           const auto bytes = picture(request);
                           res.set_header("Cache-Control", "no-store");
                           res.set_content(*bytes, "image/png");
                       });
                   });
        server.Get("/events", [this](const httplib::Request& req, httplib::Response& res) {
            answer(res, [&] {
                if (!req.params.empty()) throw HttpError{400, "events take no parameters"};
                serveEvents(res);
            });
        });
        // Everything else, whatever the path: nothing outside the page's own is served.
        server.set_error_handler(httplib::Server::HandlerWithResponse(
            [](const httplib::Request& req, httplib::Response& res) {
                if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
                if (res.status == 404)
                    fail(res, 404, "no such page: " + req.path + " (the preview serves /)");
                else if (res.status == 413)
                    fail(res, 413,
                         "the request's body is over " + std::to_string(kMaxBody) + " bytes");
                else if (res.status == 414)
                    fail(res, 414, "the request's address is too long");
                else
                    fail(res, res.status, "refused: a request the preview does not take");
                return httplib::Server::HandlerResponse::Handled;
            }));
    }
};

PreviewServer::PreviewServer(const HostBundle& bundle, PreviewOptions options)
    : impl_(std::make_unique<Impl>(bundle, std::move(options))) {
    Impl& m = *impl_;
    if (m.options.recordFile == "-" && m.options.stateFile == "-")
        throw UsageError("--record and --state cannot both read standard input");
    m.widgets = bundle.widgets();
    for (const auto& w : m.widgets)
        if (const auto* s = std::get_if<widgetkit::HostStaticWidget>(&w); s && !m.widget)
            m.widget = s;
    m.activity = findActivityWidget(m.widgets);
    if (const auto& o = m.options.now; !o.empty()) {
        m.defaultNow = parseMoment(o);
        if (!m.defaultNow) throw UsageError("cannot read --now " + o);
    }
    if (!bundle.app.exampleDays.empty()) {
        const std::string undated = bundle.app.exampleDays.front().record(0);
        m.recordFields = memberNames(undated);
        // The field the app's dating changes is the record's day.
        const auto before = integerMembers(undated, m.recordFields);
        const auto dated =
            bundle.app.datedRecord ? bundle.app.datedRecord(undated, 86400) : std::nullopt;
        const auto after = dated ? integerMembers(*dated, m.recordFields) : std::nullopt;
        for (std::size_t i = 0; before && after && i < m.recordFields.size(); ++i)
            if ((*before)[i] != (*after)[i]) m.dayField = m.recordFields[i];
    }
    if (!bundle.app.exampleStates.empty()) {
        m.stateFields = memberNames(bundle.app.exampleStates.front().json);
        m.state = integerMembers(bundle.app.exampleStates.front().json, m.stateFields);
        m.stateFrom = "an example state: " + bundle.app.exampleStates.front().caption;
    }

    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "quillon-preview-XXXXXX").string();
    if (ec) pattern = "/tmp/quillon-preview-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw InputError("cannot create a working folder");
    m.workDir = pattern;
    m.fieldsRoot = m.workDir / "typed";
    m.typedPlist = foundation::UserDefaults::plistPath(m.fieldsRoot, bundle.app.suite);
    std::filesystem::create_directories(m.typedPlist.parent_path(), ec);
    if (ec) throw InputError("cannot create " + m.typedPlist.parent_path().string());
    m.storeRoot = foundation::containerRoot();
    if (!m.options.recordFile.empty()) {
        m.storeRoot = m.workDir / "record";
        m.playRecordFile(true);
    }
    if (!m.options.stateFile.empty()) {
        m.stateFrom = "the state file " + m.options.stateFile;
        m.readStateFile(true);
    }

    // The store's folder (or the record file's) and the state file's, filtered by name.
    std::vector<std::filesystem::path> watched;
    std::vector<std::string> what;
    if (m.options.recordFile.empty()) {
        watched.push_back(m.storePlist());
        what.push_back("record");
    } else if (m.options.recordFile != "-") {
        watched.push_back(m.options.recordFile);
        what.push_back("record file");
    }
    if (!m.options.stateFile.empty() && m.options.stateFile != "-") {
        watched.push_back(m.options.stateFile);
        what.push_back("state");
    }
    try {
        m.watch = std::make_unique<FileWatch>(watched, [&m, what](std::size_t i) {
            try {
                if (what[i] == "record file") {
                    m.playRecordFile(false);
                    m.changed("record");
                } else if (what[i] == "state") {
                    m.readStateFile(false);
                    m.changed("state");
                } else {
                    m.changed("record");
                }
            } catch (const std::exception&) {
                // A store that cannot be written now is tried again on the next change.
            }
        });
    } catch (const std::runtime_error& e) {
        throw InputError(e.what());
    }
    m.route();
}

PreviewServer::~PreviewServer() {
    stop();
    impl_->watch.reset();
}

int PreviewServer::start() {
    Impl& m = *impl_;
    if (m.started) return m.port;
    if (m.options.port == 0) {
        m.port = m.server.bind_to_any_port("127.0.0.1");
        if (m.port < 0) throw InputError("cannot listen on 127.0.0.1");
    } else {
        if (!m.server.bind_to_port("127.0.0.1", m.options.port))
            throw InputError("cannot listen on 127.0.0.1:" + std::to_string(m.options.port) +
                             " (in use?)");
        m.port = m.options.port;
    }
    m.started = true;
    m.listener = std::thread([&m] { m.server.listen_after_bind(); });
    return m.port;
}

void PreviewServer::stop() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.eventsMutex);
        m.stopping = true;
        m.eventsChanged.notify_all();
    }
    if (!m.started) return;
    m.server.stop();
    if (m.listener.joinable()) m.listener.join();
    m.started = false;
}

std::string PreviewServer::url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + "/";
}

std::uint64_t PreviewServer::generation() const {
    std::lock_guard lock(impl_->eventsMutex);
    return impl_->generation;
}

std::size_t PreviewServer::cachedPictures() const {
    return impl_->cache.size();
}

std::size_t PreviewServer::cachedBytes() const {
    return impl_->cache.bytes();
}

int preview::run(const HostBundle& bundle, const PreviewOptions& options, std::ostream& out) {
    // The server's threads are started with the stop signals blocked, so that only this
    // thread takes them, and then stops the server in order.
    sigset_t stopSignals, previous;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previous);
    struct Unblock {
        sigset_t mask;
        ~Unblock() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } unblock{previous};

    PreviewServer server(bundle, options);
    const int port = server.start();
    json::print(out, json::Value{{"url", server.url()}, {"port", port}});
    out.flush();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}

}  // namespace host
