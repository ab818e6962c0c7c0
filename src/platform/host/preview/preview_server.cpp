#include "platform/host/preview/preview_server.hpp"

#include <pthread.h>
#include <signal.h>

#include <httplib.h>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "platform/host/cli/cli.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/host/preview/file_watch.hpp"
#include "platform/host/preview/picture_cache.hpp"
#include "platform/host/preview/preview_inputs.hpp"
#include "platform/host/preview/preview_page.hpp"

namespace host {

namespace {

using preview::HttpError;
using preview::PictureRequest;

// Requests carry their values in the address; a body is never needed.
constexpr std::size_t kMaxBody = 16 * 1024;
// Each open event stream holds one of the server's threads.
constexpr int kMaxStreams = 8;
constexpr int kThreads = 24;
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

    bool stopping = false;  // under eventsMutex, as the streams' count
    int streams = 0;

    httplib::Server server;
    std::thread listener;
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
        server.Get("/", [](const httplib::Request&, httplib::Response& res) {
            answer(res, [&] {
                // The page's state lives in its query, which only the page's script reads: any
                // query gets the page, and a deep link shows what it names.
                const std::string nonce = randomToken();
                res.set_header(
                    "Content-Security-Policy",
                    "default-src 'self'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" +
                        nonce +
                        "'; img-src 'self' blob:; connect-src 'self'; object-src 'none'; "
                        "base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
                res.set_header("Cache-Control", "no-store");
                res.set_content(previewPage(nonce), "text/html; charset=utf-8");
            });
        });
        server.Get("/inputs", [this](const httplib::Request& req, httplib::Response& res) {
            answer(res, [&] {
                if (!req.params.empty()) throw HttpError{400, "inputs take no parameters"};
                res.set_header("Cache-Control", "no-store");
                res.set_content(document().dump(), "application/json");
            });
        });
        server.Get(R"(/picture/(widget|activity)/([A-Za-z0-9]{1,40}))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       answer(res, [&] {
                           const auto request = readPictureRequest(req.matches[1] == "widget",
                                                                   req.matches[2], req.params);
                           const auto bytes = picture(request);
                           res.set_header("Cache-Control", "no-store");
                           res.set_content(*bytes, "image/png");
                       });
                   });
        server.Get(R"(/accessibility/(widget|activity)/([A-Za-z0-9]{1,40}))",
                   [this](const httplib::Request& req, httplib::Response& res) {
                       answer(res, [&] {
                           const auto request = readPictureRequest(req.matches[1] == "widget",
                                                                   req.matches[2], req.params);
                           res.set_header("Cache-Control", "no-store");
                           res.set_content(draw(request, true), "application/json");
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
    });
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
