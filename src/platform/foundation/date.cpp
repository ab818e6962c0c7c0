#include "platform/foundation/date.hpp"

#include <chrono>

#include "platform/foundation/platform_context.hpp"

namespace foundation {

Date systemNow() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date{std::chrono::duration<double>(since).count()};
}

Date Date::now() {
    return currentContext().now();
}

}  // namespace foundation
