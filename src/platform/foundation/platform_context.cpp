#include "platform/foundation/platform_context.hpp"

#include <cstdlib>

namespace foundation {

namespace {

thread_local const PlatformContext* innermost = nullptr;

const PlatformContext& defaults() {
    static const PlatformContext context;
    return context;
}

}  // namespace

Date PlatformContext::now() const {
    return clock ? clock() : systemNow();
}

Calendar PlatformContext::calendar() const {
    return Calendar::inZone(zone);
}

std::filesystem::path PlatformContext::root() const {
    return containerRoot.empty() ? defaultContainerRoot() : containerRoot;
}

const PlatformContext& currentContext() {
    return innermost ? *innermost : defaults();
}

ContextScope::ContextScope(const PlatformContext& context) : previous_(innermost) {
    innermost = &context;
}

ContextScope::~ContextScope() {
    innermost = previous_;
}

std::function<Date()> fixedClock(Date at) {
    return [at] { return at; };
}

std::filesystem::path defaultContainerRoot() {
    // Read once: the environment is the process's, and a request reads the root every time.
    static const std::filesystem::path root = [] {
        if (const char* env = std::getenv("QUILLON_CONTAINER"); env && *env)
            return std::filesystem::path(env);
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            return std::filesystem::path(xdg) / "quillon-widgets" / "containers";
        const char* home = std::getenv("HOME");
        return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" /
               "quillon-widgets" / "containers";
    }();
    return root;
}

}  // namespace foundation
