#include "platform/host/preview/preview_server.hpp"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <thread>

#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/preview/file_watch.hpp"
#include "platform/host/preview/http_server.hpp"
#include "platform/host/preview/picture_cache.hpp"
#include "platform/host/preview/preview_inputs.hpp"
#include "platform/host/preview/preview_page.hpp"

namespace host {

namespace {

using preview::HttpError;
using preview::PictureRequest;

// Each open event stream is written by the server's reading thread; none holds a worker.
constexpr std::size_t kMaxStreams = 8;
constexpr auto kHeartbeat = std::chrono::seconds(10);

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

}  // namespace

// The page's inputs, and how they are served: the routes, the pictures drawn and kept, and the
// event streams that tell the page what changed.
struct PreviewServer::Impl : preview::PreviewInputs {
    Executor& executor;
    PictureCache cache;

    bool stopping = false;  // under eventsMutex

    std::unique_ptr<http::Server> server;
    std::unique_ptr<FileWatch> watch;
    int port = 0;
    bool started = false;

    Impl(const HostBundle& b, Executor& e, PreviewOptions o)
        : PreviewInputs(b, std::move(o)),
          executor(e),
          cache(options.cacheEntries, options.cacheBytes) {}

    // ---- pictures ------------------------------------------------------------------------

    // The picture, or with `reading` what a screen reader reads of it.
    std::string draw(const PictureRequest& r, bool reading = false) {
        DrawRequest request;
        request.settings = r.options.settings;
        request.draw = r.options.draw;
        request.tree = reading;
        request.picture = !reading;
        if (r.widget)
            request.subject = WidgetSubject{
                r.name, "", r.fields ? std::optional(fieldsObject(true, *r.fields)) : std::nullopt,
                std::nullopt};
        else
            request.subject = ActivitySubject{r.name, fieldsObject(false, *r.fields), std::nullopt};
        DrawResult drawn = executor.execute(request);
        if (reading) return accessibilityJSON(drawn.tree);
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

    static void fail(http::Response& res, int status, const std::string& reason) {
        res.status = status;
        res.contentType = "text/plain; charset=utf-8";
        res.body = reason + "\n";
    }

    template <class Handler>
    static void answer(http::Response& res, Handler handler) {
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

    // An event stream's next message: hello first, then each change, and a comment now and then
    // that keeps it open.
    std::string streamNext(std::optional<std::uint64_t>& seen, bool heartbeat) {
        std::lock_guard lock(eventsMutex);
        if (!seen) {
            seen = generation;
            return "retry: 500\nevent: hello\ndata: " +
                   json::Value{{"generation", generation}}.dump() + "\n\n";
        }
        if (generation != *seen) {
            seen = generation;
            return "event: change\ndata: " +
                   json::Value{{"generation", generation}, {"what", lastChange}}.dump() + "\n\n";
        }
        return heartbeat ? ": still here\n\n" : "";
    }

    // Only the page's own origin is answered: a name that resolves to the loopback address from
    // another site (DNS rebinding) is refused.
    std::optional<http::Response> gate(const http::Request& req) const {
        const std::string host = req.header("host");
        const std::string p = std::to_string(port);
        if (host == "127.0.0.1:" + p || host == "localhost:" + p) return std::nullopt;
        http::Response res;
        fail(res, 403, "the preview answers only at 127.0.0.1:" + p);
        return res;
    }

    http::Response handle(const http::Request& req) {
        static const std::regex kPicture(R"(/picture/(widget|activity)/([A-Za-z0-9]{1,40}))");
        static const std::regex kReading(R"(/accessibility/(widget|activity)/([A-Za-z0-9]{1,40}))");
        http::Response res;
        answer(res, [&] {
            std::smatch match;
            if (req.path == "/") {
                // The page's state lives in its query, which only the page's script reads: any
                // query gets the page, and a deep link shows what it names.
                const std::string nonce = randomToken();
                res.headers.push_back(
                    {"Content-Security-Policy",
                     "default-src 'self'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" +
                         nonce +
                         "'; img-src 'self' blob:; connect-src 'self'; object-src 'none'; "
                         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"});
                res.headers.push_back({"Cache-Control", "no-store"});
                res.contentType = "text/html; charset=utf-8";
                res.body = previewPage(nonce);
            } else if (req.path == "/inputs") {
                if (!req.params.empty()) throw HttpError{400, "inputs take no parameters"};
                res.headers.push_back({"Cache-Control", "no-store"});
                res.contentType = "application/json";
                res.body = document().dump();
            } else if (req.path == "/events") {
                if (!req.params.empty()) throw HttpError{400, "events take no parameters"};
                {
                    std::lock_guard lock(eventsMutex);
                    if (stopping) throw HttpError{503, "the preview is stopping"};
                }
                res.headers.push_back({"Cache-Control", "no-store"});
                res.contentType = "text/event-stream";
                res.stream = true;
            } else if (std::regex_match(req.path, match, kPicture)) {
                const auto request = readPictureRequest(match[1] == "widget", match[2], req.params);
                const auto bytes = picture(request);
                res.headers.push_back({"Cache-Control", "no-store"});
                res.contentType = "image/png";
                res.body = *bytes;
            } else if (std::regex_match(req.path, match, kReading)) {
                const auto request = readPictureRequest(match[1] == "widget", match[2], req.params);
                res.headers.push_back({"Cache-Control", "no-store"});
                res.contentType = "application/json";
                res.body = draw(request, true);
            } else {
                // Whatever the path: nothing outside the page's own is served.
                throw HttpError{404, "no such page: " + req.path + " (the preview serves /)"};
            }
        });
        return res;
    }

    void route() {
        http::Limits limits;
        limits.maxStreams = kMaxStreams;
        limits.heartbeat = kHeartbeat;
        server = std::make_unique<http::Server>(
            limits,
            std::vector<std::pair<std::string, std::string>>{
                {"X-Content-Type-Options", "nosniff"},
                {"Referrer-Policy", "no-referrer"},
                {"Cross-Origin-Resource-Policy", "same-origin"},
                {"X-Frame-Options", "DENY"}},
            [this](const http::Request& req) { return gate(req); },
            [this](const http::Request& req) { return handle(req); },
            [this](std::optional<std::uint64_t>& seen, bool heartbeat) {
                return streamNext(seen, heartbeat);
            });
    }
};

PreviewServer::PreviewServer(const HostBundle& bundle, Executor& executor, PreviewOptions options)
    : impl_(std::make_unique<Impl>(bundle, executor, std::move(options))) {
    Impl& m = *impl_;
    m.route();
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
        m.server->wakeStreams();
    });
}

PreviewServer::~PreviewServer() {
    stop();
    impl_->watch.reset();
}

int PreviewServer::start() {
    Impl& m = *impl_;
    if (m.started) return m.port;
    m.port = m.server->bind(m.options.port);
    if (m.port < 0) {
        if (m.options.port == 0) throw InputError("cannot listen on 127.0.0.1");
        throw InputError("cannot listen on 127.0.0.1:" + std::to_string(m.options.port) +
                         " (in use?)");
    }
    m.started = true;
    m.server->start();
    return m.port;
}

void PreviewServer::stop() {
    Impl& m = *impl_;
    {
        std::lock_guard lock(m.eventsMutex);
        m.stopping = true;
        m.eventsChanged.notify_all();
    }
    m.server->stop();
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
