// runInOrder's body: a pool of threads that take indices in turn, at most a window ahead of the
// one delivered next; the calling thread delivers.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace host {

template <class T>
void runInOrder(std::size_t count, const std::function<T(std::size_t)>& work,
                const std::function<void(std::size_t, T*, std::exception_ptr)>& deliver) {
    const std::size_t threads = std::min<std::size_t>(drawingThreads(), count);
    const std::size_t window = 4 * std::max<std::size_t>(threads, 1);
    struct Done {
        std::optional<T> value;
        std::exception_ptr error;
    };
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::size_t, Done> done;
    std::size_t next = 0, delivered = 0;
    bool stop = false;

    const auto loop = [&] {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock guard(lock);
                changed.wait(guard,
                             [&] { return stop || next >= count || next < delivered + window; });
                if (stop || next >= count) return;
                i = next++;
            }
            Done d;
            try {
                d.value.emplace(work(i));
            } catch (...) {
                d.error = std::current_exception();
            }
            std::lock_guard guard(lock);
            done.emplace(i, std::move(d));
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < std::max<std::size_t>(threads, 1); ++t) pool.emplace_back(loop);
    std::exception_ptr failed;
    while (delivered < count) {
        Done d;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return done.count(delivered) > 0; });
            d = std::move(done.at(delivered));
            done.erase(delivered);
        }
        try {
            deliver(delivered, d.value ? &*d.value : nullptr, d.error);
        } catch (...) {
            failed = std::current_exception();
        }
        std::lock_guard guard(lock);
        ++delivered;
        if (failed) {
            stop = true;
            changed.notify_all();
            break;
        }
        changed.notify_all();
    }
    for (auto& t : pool) t.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace host
