#include "platform/host/draw/executor.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/foundation/platform_context.hpp"
#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/module_loader.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/activity_push.hpp"
#include "platform/widgetkit/environment.hpp"

extern char** environ;

namespace host {

namespace {

using nlohmann::json;

DrawResult drawWidgetHere(const HostBundle& bundle, const std::vector<widgetkit::HostWidget>& all,
                          const WidgetSubject& subject, const DrawRequest& request) {
    const auto context = request.settings.context();
    const foundation::ContextScope scope(context);
    const auto& widget = staticWidget(
        all, subject.kind.empty() ? std::nullopt : std::optional<std::string>(subject.kind));
    const auto family = declaredFamily(widget, subject.family);
    const Appearance& look = request.draw.appearance;
    if (look.location != Location::home && family != widgetkit::WidgetFamily::systemSmall())
        throw UsageError("StandBy shows systemSmall widgets only, not " + family.name());
    DrawResult result;
    std::optional<widgetkit::HostTimeline> timeline;
    if (!subject.entry) {
        widgetkit::TimelineProviderContext providerContext;
        providerContext.family = family;
        result.source = askingProvider(bundle.app, subject.record, [&] {
            timeline = requestTimeline(widget, providerContext);
            firstEntry(*timeline);
        });
    }
    const auto& entry = subject.entry ? *subject.entry : timeline->entries.front();
    // The always-on display dims the lock screen, where the accessories are.
    const bool lockScreen = family.name().rfind("accessory", 0) == 0;
    const widgetkit::EnvironmentScope environment({family, lockScreen && look.alwaysOn});
    const toolkit::View view = widget.content(entry);
    if (request.tree) result.tree = toolkit::toJson(view);
    if (request.picture) result.picture = drawWidget(view, family, request.draw);
    return result;
}

DrawResult drawActivityHere(const std::vector<widgetkit::HostWidget>& all,
                            const ActivitySubject& subject, const DrawRequest& request) {
    const auto presentation = activityPresentationNamed(subject.presentation);
    if (!presentation) throw UsageError("no presentation " + subject.presentation);
    if (request.draw.appearance.location != Location::home)
        throw UsageError("StandBy shows systemSmall widgets only, not a live activity");
    if (request.picture && inIsland(*presentation) && !request.draw.device->dynamicIsland)
        throw InputError("the " + request.draw.device->name + " phone (" +
                         screenName(*request.draw.device) +
                         ") has no Dynamic Island: a live activity shows on its lock screen only");
    // Ask the bundle before reading anything: on systems without live activities there is
    // nobody to deliver to.
    const auto& widget = activityWidget(all);
    const foundation::ContextScope scope(request.settings.context());
    auto delivery = widgetkit::readActivityDelivery(widget, subject.state);
    if (!delivery) throw InputError(decodingMessage(delivery.error()));
    widgetkit::HostActivityContext context{widget.defaultAttributes(), delivery->state};
    if (subject.attributes) {
        if (delivery->attributes)
            throw InputError(
                "the start payload carries its own attributes; leave out --attributes");
        auto container = foundation::JSONDecoder().container(*subject.attributes);
        if (!container) throw InputError(decodingMessage(container.error()));
        auto attributes = widget.decodeAttributes(*container);
        if (!attributes) throw InputError(decodingMessage(attributes.error()));
        context.attributes = *attributes;
    } else if (delivery->attributes) {
        context.attributes = *delivery->attributes;
    }
    widgetkit::EnvironmentValues values;
    values.isLuminanceReduced =
        request.draw.appearance.alwaysOn && *presentation == ActivityPresentation::lockScreen;
    const widgetkit::EnvironmentScope environment(values);
    const auto content = activityPresentationContent(widget, context, *presentation);
    DrawResult result;
    if (request.tree) result.tree = activityTreeJSON(content);
    if (request.picture) result.picture = drawActivity(content, request.draw);
    return result;
}

// ---- The worker's wire: a message is a count of parts, then each part's length and bytes ----

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw InputError("the drawing process's pipe closed");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool readAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void writeMessage(int fd, const std::vector<std::string>& parts) {
    std::string out;
    const auto put = [&](std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), 8); };
    put(parts.size());
    for (const auto& p : parts) {
        put(p.size());
        out += p;
    }
    writeAll(fd, out.data(), out.size());
}

// None at the end of the stream.
std::optional<std::vector<std::string>> readMessage(int fd) {
    std::uint64_t count = 0;
    if (!readAll(fd, reinterpret_cast<char*>(&count), 8)) return std::nullopt;
    // Both ends are this program; a count or length past these is a broken pipe, not a message.
    if (count > 16) throw InputError("the drawing process sent a broken message");
    std::vector<std::string> parts(count);
    for (auto& p : parts) {
        std::uint64_t size = 0;
        if (!readAll(fd, reinterpret_cast<char*>(&size), 8) || size > (std::uint64_t{1} << 31))
            throw InputError("the drawing process sent a broken message");
        p.resize(size);
        if (!readAll(fd, p.data(), size))
            throw InputError("the drawing process sent a broken message");
    }
    return parts;
}

json colourJson(const toolkit::Color& c) {
    return json::array({c.red(), c.green(), c.blue(), c.opacity()});
}

toolkit::Color colourFrom(const json& j) {
    return toolkit::Color::sRGB(j[0].get<double>(), j[1].get<double>(), j[2].get<double>(),
                                j[3].get<double>());
}

std::vector<std::string> encodeRequest(const DrawRequest& r) {
    json meta;
    std::vector<std::string> parts(1);
    if (const auto* w = std::get_if<WidgetSubject>(&r.subject)) {
        if (w->entry)
            throw InputError("an entry the host holds is drawn at the host's own version");
        meta["family"] = w->family;
        meta["kind"] = w->kind;
        meta["record"] = w->record.has_value();
        if (w->record) parts.push_back(*w->record);
    } else {
        const auto& a = std::get<ActivitySubject>(r.subject);
        meta["presentation"] = a.presentation;
        meta["attributes"] = a.attributes.has_value();
        parts.push_back(a.state);
        if (a.attributes) parts.push_back(*a.attributes);
    }
    const auto& s = r.settings;
    meta["container"] = s.container.string();
    meta["now"] = s.nowText;
    meta["zone"] = s.zoneName;
    meta["version"] = s.osVersion.text();
    const auto& d = r.draw;
    const auto& look = d.appearance;
    meta["draw"] = json{{"device", d.device->name},
                        {"scale", d.scale},
                        {"svg", d.format == ImageFormat::svg},
                        {"mode", static_cast<int>(look.renderingMode)},
                        {"tint", colourJson(look.tint)},
                        {"scheme", static_cast<int>(look.colorScheme)},
                        {"type", static_cast<int>(look.dynamicTypeSize)},
                        {"wallpaper", look.wallpaper ? colourJson(*look.wallpaper) : json()},
                        {"wallpaperPicture", !look.wallpaperPicture.empty()},
                        {"bold", look.boldText},
                        {"alwaysOn", look.alwaysOn},
                        {"location", static_cast<int>(look.location)},
                        {"system", d.system.text()}};
    if (!look.wallpaperPicture.empty()) parts.push_back(look.wallpaperPicture);
    meta["picture"] = r.picture;
    meta["tree"] = r.tree;
    parts[0] = meta.dump(-1, ' ', false, json::error_handler_t::replace);
    return parts;
}

DrawRequest decodeRequest(const std::vector<std::string>& parts) {
    const json meta = json::parse(parts.at(0));
    DrawRequest r;
    std::size_t next = 1;
    if (meta.contains("family")) {
        WidgetSubject w;
        w.family = meta["family"];
        w.kind = meta["kind"];
        if (meta["record"].get<bool>()) w.record = parts.at(next++);
        r.subject = std::move(w);
    } else {
        ActivitySubject a;
        a.presentation = meta["presentation"];
        a.state = parts.at(next++);
        if (meta["attributes"].get<bool>()) a.attributes = parts.at(next++);
        r.subject = std::move(a);
    }
    OptionValues settings;
    if (!meta["container"].get<std::string>().empty()) settings["container"] = meta["container"];
    if (!meta["now"].get<std::string>().empty()) settings["now"] = meta["now"];
    if (!meta["zone"].get<std::string>().empty()) settings["time-zone"] = meta["zone"];
    settings["os-version"] = meta["version"];
    r.settings = resolveOptions(settings).settings;
    const json& d = meta["draw"];
    r.draw.device = deviceNamed(d["device"]);
    r.draw.scale = d["scale"];
    r.draw.format = d["svg"].get<bool>() ? ImageFormat::svg : ImageFormat::png;
    auto& look = r.draw.appearance;
    look.renderingMode = static_cast<toolkit::WidgetRenderingMode>(d["mode"].get<int>());
    look.tint = colourFrom(d["tint"]);
    look.colorScheme = static_cast<toolkit::ColorScheme>(d["scheme"].get<int>());
    look.dynamicTypeSize = static_cast<toolkit::DynamicTypeSize>(d["type"].get<int>());
    if (!d["wallpaper"].is_null()) look.wallpaper = colourFrom(d["wallpaper"]);
    if (d["wallpaperPicture"].get<bool>()) look.wallpaperPicture = parts.at(next++);
    look.boldText = d["bold"];
    look.alwaysOn = d["alwaysOn"];
    look.location = static_cast<Location>(d["location"].get<int>());
    r.draw.system = *foundation::OperatingSystemVersion::parse(d["system"]);
    r.picture = meta["picture"];
    r.tree = meta["tree"];
    return r;
}

std::vector<std::string> encodeResult(const DrawResult& r) {
    json meta;
    if (r.picture) {
        meta["points"] = {r.picture->points.width, r.picture->points.height};
        meta["wrongFaces"] = r.picture->wrongFaces;
    }
    if (r.source) {
        meta["source"] = json{{"fromStore", r.source->fromStore},
                              {"day", r.source->day ? json(*r.source->day) : json()},
                              {"reason", r.source->reason},
                              {"zeroedDay", r.source->zeroedDay}};
    }
    return {meta.dump(-1, ' ', false, json::error_handler_t::replace),
            r.picture ? r.picture->bytes : std::string(), r.tree};
}

DrawResult decodeResult(const std::vector<std::string>& parts) {
    const json meta = json::parse(parts.at(0));
    if (meta.contains("error")) {
        const std::string message = meta["message"];
        if (meta["error"] == "usage") throw UsageError(message);
        throw InputError(message);
    }
    DrawResult r;
    if (meta.contains("points")) {
        Picture p;
        p.bytes = parts.at(1);
        p.points = {meta["points"][0].get<double>(), meta["points"][1].get<double>()};
        p.wrongFaces = meta["wrongFaces"].get<std::vector<std::string>>();
        r.picture = std::move(p);
    }
    r.tree = parts.at(2);
    if (meta.contains("source")) {
        const json& s = meta["source"];
        RecordSource source;
        source.fromStore = s["fromStore"];
        if (!s["day"].is_null()) source.day = s["day"].get<std::int64_t>();
        source.reason = s["reason"];
        source.zeroedDay = s["zeroedDay"];
        r.source = std::move(source);
    }
    return r;
}

std::string errorMessage(const char* kind, const std::string& message) {
    return json{{"error", kind}, {"message", message}}.dump(-1, ' ', false,
                                                            json::error_handler_t::replace);
}

}  // namespace

// ---- Workers ------------------------------------------------------------------------------

class Worker {
  public:
    Worker(const std::filesystem::path& program, const foundation::OperatingSystemVersion& version)
        : version_(version) {
        int toWorker[2], fromWorker[2];
        if (pipe2(toWorker, O_CLOEXEC) != 0) throw InputError("cannot start a drawing process");
        if (pipe2(fromWorker, O_CLOEXEC) != 0) {
            ::close(toWorker[0]);
            ::close(toWorker[1]);
            throw InputError("cannot start a drawing process");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toWorker[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromWorker[1], 1);
        std::vector<std::string> args = {program.string(), kWorkerArgument, "--os-version",
                                         version.text()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(toWorker[0]);
        ::close(fromWorker[1]);
        in_ = toWorker[1];
        out_ = fromWorker[0];
        if (spawned != 0) {
            close();
            throw InputError("cannot start " + program.string() + ": " + std::strerror(spawned));
        }
    }
    ~Worker() { close(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    DrawResult execute(const DrawRequest& request) {
        std::lock_guard guard(lock_);
        if (in_ < 0)
            throw InputError("the drawing process of system " + version_.text() + " ended");
        std::optional<std::vector<std::string>> answer;
        try {
            writeMessage(in_, encodeRequest(request));
            answer = readMessage(out_);
        } catch (const InputError&) {
            answer.reset();
        }
        if (!answer) {
            close();
            throw InputError("the drawing process of system " + version_.text() + " ended");
        }
        return decodeResult(*answer);
    }

  private:
    void close() {
        if (in_ >= 0) ::close(in_);
        if (out_ >= 0) ::close(out_);
        in_ = out_ = -1;
        // Closing its input ends the worker's loop.
        if (pid_ > 0)
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid_ = 0;
    }

    foundation::OperatingSystemVersion version_;
    std::mutex lock_;
    pid_t pid_ = 0;
    int in_ = -1, out_ = -1;
};

Executor::Executor(const HostBundle& bundle) : bundle_(bundle) {}

Executor::~Executor() = default;

std::size_t Executor::workersStarted() const {
    std::lock_guard guard(lock_);
    return workers_.size();
}

Worker& Executor::workerFor(const foundation::OperatingSystemVersion& version) {
    std::lock_guard guard(lock_);
    auto& slot = workers_[version];
    if (!slot) {
        // A broken pipe is an error on the write, not a signal that ends the host.
        ::signal(SIGPIPE, SIG_IGN);
        slot = std::make_unique<Worker>(bundle_.program.empty() ? thisProgram() : bundle_.program,
                                        version);
    }
    return *slot;
}

DrawResult Executor::execute(const DrawRequest& request) {
    if (request.settings.osVersion == foundation::runningVersion()) {
        std::call_once(evaluated_, [this] { widgets_ = bundle_.widgets(); });
        return drawHere(bundle_, widgets_, request);
    }
    return workerFor(request.settings.osVersion).execute(request);
}

DrawResult drawHere(const HostBundle& bundle, const std::vector<widgetkit::HostWidget>& all,
                    const DrawRequest& request) {
    if (const auto* w = std::get_if<WidgetSubject>(&request.subject))
        return drawWidgetHere(bundle, all, *w, request);
    return drawActivityHere(all, std::get<ActivitySubject>(request.subject), request);
}

unsigned drawingThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

int serveWorker(const HostBundle& bundle) {
    // The worker's version was fixed before the bundle is evaluated, once for every request.
    const auto widgets = bundle.widgets();
    for (;;) {
        std::optional<std::vector<std::string>> message;
        try {
            message = readMessage(0);
        } catch (const InputError&) {
            return 1;
        }
        if (!message) return 0;
        std::vector<std::string> answer;
        try {
            answer = encodeResult(drawHere(bundle, widgets, decodeRequest(*message)));
        } catch (const UsageError& e) {
            answer = {errorMessage("usage", e.what()), "", ""};
        } catch (const std::exception& e) {
            answer = {errorMessage("input", e.what()), "", ""};
        }
        try {
            writeMessage(1, answer);
        } catch (const InputError&) {
            return 1;
        }
    }
}

}  // namespace host
