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
#include "platform/foundation/platform_context.hpp"
#include "platform/foundation/property_list_check.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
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
    ResolvedOptions options;                          // the host's settings and the phone's
    std::string key;                                  // the cache's key
};

}  // namespace

struct PreviewServer::Impl {
    const HostBundle& bundle;
    Executor& executor;
    PreviewOptions options;
    // The line's settings (zone, clock, container), for the server's own threads.
    foundation::PlatformContext lineContext;
    std::vector<widgetkit::HostWidget> widgets;
    const widgetkit::HostStaticWidget* widget = nullptr;
    const widgetkit::HostActivityWidget* activity = nullptr;
    foundation::OperatingSystemVersion version;
    std::string defaultZone;
    std::optional<foundation::Date> defaultNow;
    std::vector<std::string> recordFields, stateFields;
    std::string dayField;  // the record's field that holds its day, when the app dates records
    PictureCache cache;

    // A folder of the server's own for the record file's store; values typed on the page are
    // drawn from a store in memory.
    std::filesystem::path workDir;
    std::filesystem::path storeRoot;  // where the record shown without typed values lives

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

    Impl(const HostBundle& b, Executor& e, PreviewOptions o)
        : bundle(b),
          executor(e),
          options(std::move(o)),
          lineContext(foundation::currentContext()),
          version(foundation::runningVersion()),
          defaultZone(foundation::currentTimeZoneName()),
          cache(options.cacheEntries, options.cacheBytes) {}

    ~Impl() {
        std::error_code ec;
        if (!workDir.empty()) std::filesystem::remove_all(workDir, ec);
    }

    // The line's settings with the store the page shows.
    foundation::PlatformContext storeContext() const {
        auto context = lineContext;
        context.containerRoot = storeRoot;
        context.storeReading = nullptr;
        if (defaultNow) context.clock = foundation::fixedClock(*defaultNow);
        return context;
    }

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
            removeStoreValue(storePlist(), bundle.app.recordKey);
            return;
        }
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
            const auto context = storeContext();
            const foundation::ContextScope scope(context);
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
            record["today"] = bundle.app.today();
            if (!bundle.app.exampleDays.empty())
                record["defaults"] = fieldsJSON(
                    recordFields,
                    integerMembers(bundle.app.exampleDays.front().record(bundle.app.today()),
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
                r.key +=
                    "&m=" + std::to_string(std::chrono::duration_cast<std::chrono::minutes>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count());
        }
        return r;
    }

    std::string draw(const PictureRequest& r) {
        DrawRequest request;
        request.settings = r.options.settings;
        request.draw = r.options.draw;
        request.tree = false;
        if (r.widget)
            request.subject = WidgetSubject{
                r.name, "",
                r.fields ? std::optional(objectOf(recordFields, *r.fields)) : std::nullopt,
                std::nullopt};
        else
            request.subject =
                ActivitySubject{r.name, objectOf(stateFields, *r.fields), std::nullopt};
        DrawResult drawn = executor.execute(request);
        if (!drawn.picture->wrongFaces.empty())
            throw HttpError{500,
                            "text drawn in a fallback face: " + drawn.picture->wrongFaces.front()};
        return std::move(drawn.picture->bytes);
    }

    std::shared_ptr<const std::string> picture(const PictureRequest& r) {
        if (auto kept = cache.find(r.key)) return kept;
        auto bytes = std::make_shared<const std::string>(draw(r));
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
        // Small answers go out at once instead of waiting for the peer's delayed
        // acknowledgement.
        server.set_tcp_nodelay(true);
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

PreviewServer::PreviewServer(const HostBundle& bundle, Executor& executor, PreviewOptions options)
    : impl_(std::make_unique<Impl>(bundle, executor, std::move(options))) {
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

int preview::run(const HostBundle& bundle, Executor& executor, const PreviewOptions& options,
                 std::ostream& out) {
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

    PreviewServer server(bundle, executor, options);
    const int port = server.start();
    json::print(out, json::Value{{"url", server.url()}, {"port", port}});
    out.flush();
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}

}  // namespace host
