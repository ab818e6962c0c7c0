#include "platform/host/preview/http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/host/preview/http_head.hpp"

namespace host::http {

namespace {

using Clock = std::chrono::steady_clock;

// After an answer that ends its connection, what the client still sends is read and dropped
// for a while, so that the close does not reset the answer away before the client reads it.
constexpr auto kLinger = std::chrono::milliseconds(2000);
constexpr std::size_t kReadChunk = 16 * 1024;

enum class Phase {
    idle,     // waiting for a request to begin
    head,     // reading a request's line and headers
    discard,  // reading a body to drop, the answer ready
    busy,     // a worker builds the answer
    writing,  // sending an answer
    stream,   // an event stream, open
    linger,   // answered and shut for writing; reading what is left
};

struct Connection {
    int fd = -1;
    std::string peer;
    Phase phase = Phase::idle;
    Clock::time_point since;     // the phase's start
    Clock::time_point progress;  // the last byte written
    std::string in;
    std::string out;
    std::size_t outAt = 0;
    std::size_t bodyLeft = 0;
    std::size_t served = 0;
    bool closeAfter = false;
    bool headOnly = false;
    bool toStream = false;  // the answer being written opens a stream
    bool peerDone = false;  // the client sends no more: what it sent is answered, then closed
    std::string pending;    // the answer to send once a dropped body is read
    std::optional<std::uint64_t> seen;
};

struct Job {
    std::uint64_t id;
    Request request;
};

struct Done {
    std::uint64_t id;
    Response response;
};

void setNonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

std::string chunk(const std::string& data) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

}  // namespace

struct Server::Impl {
    Limits limits;
    std::vector<std::pair<std::string, std::string>> defaultHeaders;
    Gate gate;
    Handler handler;
    StreamNext streamNext;

    int listener = -1;
    int wake = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> streamsWoken{false};
    std::thread loopThread;
    std::vector<std::thread> workers;
    bool started = false;
    std::mutex lifeMutex;  // start and stop

    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    bool workersStop = false;

    std::mutex doneMutex;
    std::vector<Done> done;

    // Owned by the loop's thread.
    std::map<std::uint64_t, Connection> connections;
    std::uint64_t nextId = 1;
    std::size_t streams = 0;
    Clock::time_point nextHeartbeat;

    void poke() {
        const std::uint64_t one = 1;
        // A full counter wakes the loop as well.
        (void)!::write(wake, &one, sizeof one);
    }

    // ---- answers ---------------------------------------------------------------------------

    std::string serialize(const Response& r, bool headOnly, bool keepAlive) const {
        std::string s =
            "HTTP/1.1 " + std::to_string(r.status) + " " + statusText(r.status) + "\r\n";
        for (const auto& [k, v] : defaultHeaders) s += k + ": " + v + "\r\n";
        for (const auto& [k, v] : r.headers) s += k + ": " + v + "\r\n";
        s += "Content-Type: " + r.contentType + "\r\n";
        if (r.stream && !headOnly)
            s += "Transfer-Encoding: chunked\r\n";
        else
            s += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        s += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (!headOnly) s += r.stream ? chunk(r.body) : r.body;
        return s;
    }

    void send(Connection& c, const Response& r, Clock::time_point now) {
        ++c.served;
        const bool keepAlive = !c.closeAfter && !r.close && !r.stream &&
                               c.served < limits.maxRequestsPerConnection && !stopping;
        c.toStream = r.stream && !c.headOnly;
        c.closeAfter = !keepAlive && !c.toStream;
        c.out.assign(serialize(r, c.headOnly, keepAlive));
        c.outAt = 0;
        c.phase = Phase::writing;
        c.since = c.progress = now;
    }

    static Response refusal(int status, const std::string& reason) {
        Response r;
        r.status = status;
        r.body = reason + "\n";
        r.close = true;
        return r;
    }

    // ---- a request's head read --------------------------------------------------------------

    void begin(std::uint64_t id, Connection& c, Clock::time_point now) {
        Head head;
        const auto status = readHead(c.in, limits.maxHeadBytes, limits.maxHeaders, head);
        if (status.kind == HeadStatus::Kind::partial) return;
        if (status.kind == HeadStatus::Kind::refused) {
            c.in.clear();
            send(c, refusal(status.status, status.reason), now);
            return;
        }
        c.in.erase(0, status.length);
        Request& request = head.request;
        c.headOnly = request.method == "HEAD";
        c.closeAfter = head.close;
        if (auto answer = gate(request)) {
            answer->close = true;
            send(c, *answer, now);
            return;
        }
        const bool get = request.method == "GET" || request.method == "HEAD";
        if (head.chunked || head.contentLength > limits.maxBody) {
            send(c,
                 refusal(get ? 400 : 413, head.chunked
                                              ? "a request's body must have a length"
                                              : "the request's body is over " +
                                                    std::to_string(limits.maxBody) + " bytes"),
                 now);
            return;
        }
        if (!get || head.contentLength > 0) {
            Response r = refusal(get ? 400 : 405,
                                 get ? "a GET request takes no body" : "only GET is served");
            r.close = false;
            if (!get) r.headers.push_back({"Allow", "GET, HEAD"});
            const std::size_t buffered = std::min(c.in.size(), head.contentLength);
            c.in.erase(0, buffered);
            c.bodyLeft = head.contentLength - buffered;
            if (c.bodyLeft == 0) {
                send(c, r, now);
                return;
            }
            // The answer waits until the body is read, so the connection can carry another.
            c.pending = serialize(r, c.headOnly, true);
            c.phase = Phase::discard;
            c.since = now;
            return;
        }
        c.phase = Phase::busy;
        {
            std::lock_guard lock(jobsMutex);
            jobs.push_back({id, std::move(request)});
        }
        jobsReady.notify_one();
    }

    void work() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(jobsMutex);
                jobsReady.wait(lock, [&] { return workersStop || !jobs.empty(); });
                if (workersStop) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            Response response;
            try {
                response = handler(job.request);
            } catch (const std::exception& e) {
                response = refusal(500, e.what());
                response.close = false;
            }
            {
                std::lock_guard lock(doneMutex);
                done.push_back({job.id, std::move(response)});
            }
            poke();
        }
    }

    // ---- the loop ---------------------------------------------------------------------------

    void close(std::uint64_t id) {
        const auto found = connections.find(id);
        if (found == connections.end()) return;
        if (found->second.phase == Phase::stream ||
            (found->second.phase == Phase::writing && found->second.toStream))
            --streams;
        ::close(found->second.fd);
        connections.erase(found);
    }

    void accept(Clock::time_point now) {
        for (;;) {
            sockaddr_in address{};
            socklen_t length = sizeof address;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            char text[INET_ADDRSTRLEN] = "";
            ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Past a bound, the connection that has waited longest without a request under way
            // (from the same address, when that is the bound) makes room; none: the new one goes.
            const auto makeRoom = [&](bool sameAddress) {
                std::optional<std::uint64_t> victim;
                for (const auto& [id, c] : connections) {
                    if (sameAddress && c.peer != text) continue;
                    if (c.phase != Phase::idle && c.phase != Phase::head &&
                        c.phase != Phase::linger)
                        continue;
                    if (!victim || c.since < connections.at(*victim).since) victim = id;
                }
                if (victim) close(*victim);
                return victim.has_value();
            };
            const auto fromPeer = [&] {
                return static_cast<std::size_t>(
                    std::count_if(connections.begin(), connections.end(),
                                  [&](const auto& e) { return e.second.peer == text; }));
            };
            if ((fromPeer() >= limits.maxPerClient && !makeRoom(true)) ||
                (connections.size() >= limits.maxConnections && !makeRoom(false))) {
                ::close(fd);
                continue;
            }
            Connection c;
            c.fd = fd;
            c.peer = text;
            c.since = now;
            connections.emplace(nextId++, std::move(c));
        }
    }

    void finished(Clock::time_point now) {
        std::vector<Done> ready;
        {
            std::lock_guard lock(doneMutex);
            ready.swap(done);
        }
        for (auto& d : ready) {
            const auto found = connections.find(d.id);
            if (found == connections.end()) continue;
            Connection& c = found->second;
            if (d.response.stream && !c.headOnly) {
                if (streams >= limits.maxStreams) {
                    d.response = refusal(503, "too many event streams open; close a page");
                    d.response.close = false;
                } else {
                    ++streams;
                    d.response.body = streamNext(c.seen, false);
                }
            }
            send(c, d.response, now);
        }
    }

    void feedStreams(bool heartbeat) {
        for (auto& [id, c] : connections) {
            if (c.phase != Phase::stream && !(c.phase == Phase::writing && c.toStream)) continue;
            const std::string message = streamNext(c.seen, heartbeat);
            if (!message.empty()) c.out += chunk(message);
        }
    }

    // Reads what the connection has; false when it is to be closed.
    bool readFrom(std::uint64_t id, Connection& c, Clock::time_point now) {
        char buffer[kReadChunk];
        // A few reads at a time: a client that sends without pause does not keep the loop from
        // the others.
        for (int reads = 0; reads < 8; ++reads) {
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n == 0) {
                c.peerDone = true;
                return c.phase == Phase::busy || c.phase == Phase::writing;
            }
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            const auto got = static_cast<std::size_t>(n);
            if (c.phase == Phase::idle) {
                c.phase = Phase::head;
                c.since = now;
            }
            if (c.phase == Phase::head) {
                c.in.append(buffer, got);
                begin(id, c, now);
                // The head bound is checked on every read: what is kept never passes it by
                // more than one read.
            } else if (c.phase == Phase::discard) {
                const std::size_t used = std::min(got, c.bodyLeft);
                c.bodyLeft -= used;
                if (c.bodyLeft == 0) {
                    c.in.assign(buffer + used, got - used);
                    c.out = std::move(c.pending);
                    c.outAt = 0;
                    ++c.served;
                    c.phase = Phase::writing;
                    c.since = c.progress = now;
                }
            } else if (c.phase == Phase::busy || c.phase == Phase::writing) {
                // A request sent before the answer: kept, within the head's bound.
                c.in.append(buffer, got);
                if (c.in.size() > limits.maxHeadBytes + kReadChunk) return false;
                return true;
            }
            // Streams and lingering connections: what arrives is dropped.
            if (static_cast<std::size_t>(n) < sizeof buffer) return true;
        }
        return true;
    }

    // Writes what the connection has to send; false when it is to be closed.
    bool writeTo(std::uint64_t id, Connection& c, Clock::time_point now) {
        while (c.outAt < c.out.size()) {
            const ssize_t n =
                ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            c.outAt += static_cast<std::size_t>(n);
            c.progress = now;
        }
        c.out.clear();
        c.outAt = 0;
        if (c.phase != Phase::writing) return true;
        if (c.toStream) {
            c.phase = Phase::stream;
            return true;
        }
        if (c.closeAfter) {
            ::shutdown(c.fd, SHUT_WR);
            c.phase = Phase::linger;
            c.since = now;
            return true;
        }
        c.phase = Phase::idle;
        c.since = now;
        if (!c.in.empty()) {
            c.phase = Phase::head;
            begin(id, c, now);
        }
        return !c.peerDone || (c.phase != Phase::idle && c.phase != Phase::head);
    }

    Clock::time_point deadline(const Connection& c) const {
        switch (c.phase) {
            case Phase::idle:
                return c.since + limits.idleTimeout;
            case Phase::head:
            case Phase::discard:
                return c.since + limits.headDeadline;
            case Phase::writing:
                return c.progress + limits.writeStall;
            case Phase::stream:
                return c.out.empty() ? Clock::time_point::max() : c.progress + limits.writeStall;
            case Phase::linger:
                return c.since + kLinger;
            case Phase::busy:
                break;
        }
        return Clock::time_point::max();
    }

    void loop() {
        nextHeartbeat = Clock::now() + limits.heartbeat;
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        while (!stopping) {
            const auto now = Clock::now();
            fds.assign({{listener, POLLIN, 0}, {wake, POLLIN, 0}});
            ids.assign(2, 0);
            auto next = nextHeartbeat;
            for (auto& [id, c] : connections) {
                short events = 0;
                if (c.phase != Phase::busy && !c.peerDone) events |= POLLIN;
                if (!c.out.empty()) events |= POLLOUT;
                // A connection busy or writing reads no further than its bound.
                if ((c.phase == Phase::busy || c.phase == Phase::writing) &&
                    c.in.size() > limits.maxHeadBytes)
                    events &= ~POLLIN;
                fds.push_back({c.fd, events, 0});
                ids.push_back(id);
                next = std::min(next, deadline(c));
            }
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
            if (::poll(fds.data(), fds.size(),
                       static_cast<int>(std::clamp<long long>(wait + 1, 0, 60000))) < 0 &&
                errno != EINTR)
                break;
            const auto at = Clock::now();
            if (fds[1].revents != 0) {
                std::uint64_t count = 0;
                (void)!::read(wake, &count, sizeof count);
            }
            if (stopping) break;
            finished(at);
            const bool heartbeat = at >= nextHeartbeat;
            if (heartbeat) nextHeartbeat = at + limits.heartbeat;
            if (heartbeat || streamsWoken.exchange(false)) feedStreams(heartbeat);
            for (std::size_t i = 2; i < fds.size(); ++i) {
                const auto found = connections.find(ids[i]);
                if (found == connections.end()) continue;
                Connection& c = found->second;
                bool keep = true;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) keep = readFrom(ids[i], c, at);
                if (keep && !c.out.empty()) keep = writeTo(ids[i], c, at);
                if (keep && c.phase == Phase::stream && c.out.size() > limits.maxStreamBacklog)
                    keep = false;
                if (keep && deadline(c) <= at) keep = false;
                if (!keep) close(ids[i]);
            }
            if (fds[0].revents & POLLIN) accept(at);
        }
        // Stopping: each stream told it ended, as far as the socket takes it now, then all shut.
        for (auto& [id, c] : connections) {
            if (c.phase == Phase::stream) {
                const std::string end = c.out.substr(c.outAt) + "0\r\n\r\n";
                (void)!::send(c.fd, end.data(), end.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            ::close(c.fd);
        }
        connections.clear();
        streams = 0;
    }
};

Server::Server(Limits limits, std::vector<std::pair<std::string, std::string>> defaultHeaders,
               Gate gate, Handler handler, StreamNext streamNext)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->defaultHeaders = std::move(defaultHeaders);
    impl_->gate = std::move(gate);
    impl_->handler = std::move(handler);
    impl_->streamNext = std::move(streamNext);
    impl_->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Server::~Server() {
    stop();
    if (impl_->listener >= 0) ::close(impl_->listener);
    if (impl_->wake >= 0) ::close(impl_->wake);
}

int Server::bind(std::uint16_t port) {
    Impl& m = *impl_;
    if (m.wake < 0) return -1;
    m.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m.listener < 0) return -1;
    const int one = 1;
    ::setsockopt(m.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m.listener, 128) != 0 ||
        ::getsockname(m.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m.listener);
        m.listener = -1;
        return -1;
    }
    setNonBlocking(m.listener);
    return ntohs(address.sin_port);
}

void Server::start() {
    Impl& m = *impl_;
    std::lock_guard lock(m.lifeMutex);
    if (m.started || m.listener < 0) return;
    m.started = true;
    unsigned count = m.limits.workers;
    if (count == 0) count = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) m.workers.emplace_back([&m] { m.work(); });
    m.loopThread = std::thread([&m] { m.loop(); });
}

void Server::stop() {
    Impl& m = *impl_;
    std::lock_guard lock(m.lifeMutex);
    m.stopping = true;
    if (!m.started) return;
    m.poke();
    if (m.loopThread.joinable()) m.loopThread.join();
    {
        std::lock_guard jobsLock(m.jobsMutex);
        m.workersStop = true;
        m.jobs.clear();
    }
    m.jobsReady.notify_all();
    for (auto& w : m.workers) w.join();
    m.workers.clear();
    if (m.listener >= 0) {
        ::close(m.listener);
        m.listener = -1;
    }
    m.started = false;
}

void Server::wakeStreams() {
    impl_->streamsWoken = true;
    impl_->poke();
}

}  // namespace host::http
