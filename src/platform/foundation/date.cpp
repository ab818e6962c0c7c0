#include "platform/foundation/date.hpp"

#include <chrono>
#include <mutex>

namespace foundation {

namespace {

Date systemNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}

std::function<Date()>& clockSlot() {
    static std::function<Date()> clock = systemNow;
    return clock;
}

}  // namespace

Date Date::now() {
    std::function<Date()> clock;
    {
        std::lock_guard lock(clockMutex());
        clock = clockSlot();
    }
    return clock();
}

void setClock(std::function<Date()> clock) {
    std::lock_guard lock(clockMutex());
    clockSlot() = std::move(clock);
}

void useSystemClock() {
    setClock(systemNow);
}

}  // namespace foundation
