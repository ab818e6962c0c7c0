// Clients that mean the preview harm, over raw loopback sockets: senders that trickle a request
// one byte at a time, and floods of header lines. Each is bounded in count and time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

// A blocking socket connected to 127.0.0.1:`port`, with send and receive timeouts; -1 on failure.
inline int connectLoopback(int port, std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval tv{static_cast<time_t>(timeout.count() / 1000),
               static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// `count` connections that send a request's line and Host, then one byte every `every`, never
// ending the head; a connection the server closes is opened again, so the pressure stays.
class SlowSenders {
  public:
    SlowSenders(int port, int count, std::chrono::milliseconds every)
        : port_(port), thread_([this, count, every] {
              std::vector<int> fds(static_cast<std::size_t>(count), -1);
              const std::string start =
                  "GET /inputs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                  "\r\nX-Slow: ";
              while (!stop_) {
                  for (auto& fd : fds) {
                      if (fd >= 0 && sendAll(fd, "a")) continue;
                      if (fd >= 0) {
                          ::close(fd);
                          ++reopened_;
                      }
                      fd = connectLoopback(port_);
                      if (fd >= 0 && !sendAll(fd, start)) {
                          ::close(fd);
                          fd = -1;
                      }
                  }
                  for (auto waited = std::chrono::milliseconds(0); waited < every && !stop_;
                       waited += std::chrono::milliseconds(10))
                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
              for (int fd : fds)
                  if (fd >= 0) ::close(fd);
          }) {}
    ~SlowSenders() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // How many times the server closed one of them.
    int reopened() const { return reopened_; }

  private:
    int port_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

// Sends header lines of 200 bytes after a request's line and Host, reconnecting whenever the
// server closes, until `total` bytes went out or `limit` passed; returns the bytes sent.
inline std::size_t headerFlood(int port, std::size_t total,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string lines;
    for (int i = 0; i < 1000; ++i) {
        std::string line = "X-Flood-" + std::to_string(i) + ": ";
        line.resize(198, 'f');
        lines += line + "\r\n";
    }
    const std::string start =
        "GET /inputs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    std::size_t sent = 0;
    while (sent < total && std::chrono::steady_clock::now() < until) {
        const int fd = connectLoopback(port);
        if (fd < 0) break;
        bool open = sendAll(fd, start);
        while (open && sent < total && std::chrono::steady_clock::now() < until) {
            open = sendAll(fd, lines);
            if (open) sent += lines.size();
        }
        ::close(fd);
    }
    return sent;
}

// A process's resident memory now and at its peak, in KiB (0 when it cannot be read).
struct Memory {
    long rss = 0, peak = 0;
};
inline Memory memoryOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Memory m;
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") status >> m.rss;
        if (key == "VmHWM:") status >> m.peak;
    }
    return m;
}

}  // namespace hostile
