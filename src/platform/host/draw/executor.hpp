// The executor: draws requests in this process on a pool of the machine's cores, and sends a
// request of another system version to a worker process of that version, started once and kept
// for every request of that version (a process takes its system version once, as the phone
// does). Nothing else starts a process.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/host/cli/bundle.hpp"
#include "platform/host/draw/request.hpp"

namespace host {

class Worker;

class Executor {
  public:
    explicit Executor(const HostBundle& bundle);
    ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Safe to call from any thread.
    DrawResult execute(const DrawRequest& request);

    // Worker processes started so far, one per system version other than this process's.
    std::size_t workersStarted() const;

  private:
    Worker& workerFor(const foundation::OperatingSystemVersion& version);

    const HostBundle& bundle_;
    // The bundle as this process's version offers it, evaluated on the first picture drawn here.
    std::once_flag evaluated_;
    std::vector<widgetkit::HostWidget> widgets_;
    mutable std::mutex lock_;
    std::map<foundation::OperatingSystemVersion, std::unique_ptr<Worker>> workers_;
};

// Runs work(i) for i in [0, count) on the machine's cores and hands each result to deliver(i, ...)
// on the calling thread, in order. Only a few results wait at a time, so memory stays flat
// however many there are. An exception from work is handed to deliver as it is.
template <class T>
void runInOrder(std::size_t count, const std::function<T(std::size_t)>& work,
                const std::function<void(std::size_t, T*, std::exception_ptr)>& deliver);

// The number of threads runInOrder uses.
unsigned drawingThreads();

// Serves requests from standard input on standard output until it closes: the worker process's
// loop, run by the program's entry as the system version `version`.
int serveWorker(const HostBundle& bundle);

// The first argument that makes the program a worker.
inline constexpr const char* kWorkerArgument = "--draw-worker";

}  // namespace host

#include "platform/host/draw/run_in_order.hpp"
