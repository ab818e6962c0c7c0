// The preview's HTTP/1.1 server: a small one of our own, bounded everywhere a client could make
// it wait or grow. One thread reads and writes every connection without blocking; a few workers
// build the answers; event streams are written by the reading thread and hold no worker.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace host::http {

struct Limits {
    // A request's line and headers arrive whole within this, however they are sent.
    std::chrono::milliseconds headDeadline{5000};
    // A kept-alive connection with no request begun is closed after this.
    std::chrono::milliseconds idleTimeout{5000};
    // An answer that makes no progress for this long is dropped with its connection.
    std::chrono::milliseconds writeStall{10000};
    std::size_t maxHeadBytes = 16 * 1024;  // the request line and every header, together
    std::size_t maxHeaders = 100;
    std::size_t maxBody = 16 * 1024;  // a body is read and dropped up to this, refused past it
    std::size_t maxConnections = 256;
    std::size_t maxPerClient = 192;  // connections from one address
    std::size_t maxStreams = 8;
    std::size_t maxStreamBacklog = 256 * 1024;  // what a stream's reader may leave unread
    std::size_t maxRequestsPerConnection = 1000;
    std::chrono::milliseconds heartbeat{10000};
    unsigned workers = 0;  // 0: one per core, at least two
};

// A request as the handler sees it: the method, the decoded path and query, and the headers by
// lower-case name.
struct Request {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> params;
    std::map<std::string, std::string> headers;
    std::string header(const std::string& lowerName) const {
        const auto found = headers.find(lowerName);
        return found == headers.end() ? std::string() : found->second;
    }
};

struct Response {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool close = false;   // the connection ends after this answer
    bool stream = false;  // an event stream: the body is its first message, more follow
};

class Server {
  public:
    // Builds the answer to a request whose head passed the bounds; runs on a worker.
    using Handler = std::function<Response(const Request&)>;
    // Refuses a request before a worker sees it (the Host check): an answer, or none to go on.
    using Gate = std::function<std::optional<Response>(const Request&)>;
    // The next message of an event stream, given what it has seen so far (empty at first):
    // empty when there is nothing new; `heartbeat` asks for a line that keeps it open.
    using StreamNext =
        std::function<std::string(std::optional<std::uint64_t>& seen, bool heartbeat)>;

    Server(Limits limits, std::vector<std::pair<std::string, std::string>> defaultHeaders,
           Gate gate, Handler handler, StreamNext streamNext);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:`port` (0: a free one) and returns the port; -1 when it cannot.
    int bind(std::uint16_t port);
    // Serves on threads of its own until stop().
    void start();
    // Closes every connection and the listener, drops the answers not begun, and waits for the
    // threads (a worker finishes the answer it is building). Idempotent.
    void stop();
    // Event streams are asked for their next message soon.
    void wakeStreams();

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// "%41+b" → "A b" for a query, "A+b" for a path; a malformed escape is kept as written.
std::string decodeUrl(std::string_view text, bool plusIsSpace);

}  // namespace host::http
