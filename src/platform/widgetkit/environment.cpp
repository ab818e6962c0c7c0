#include "platform/widgetkit/environment.hpp"

namespace widgetkit {

namespace {
thread_local const EnvironmentValues* innermost = nullptr;
}

const EnvironmentValues& currentEnvironment() {
    static const EnvironmentValues defaults{};
    return innermost != nullptr ? *innermost : defaults;
}

EnvironmentScope::EnvironmentScope(EnvironmentValues values)
    : values_(std::move(values)), previous_(innermost) {
    innermost = &values_;
}

EnvironmentScope::~EnvironmentScope() {
    innermost = previous_;
}

}  // namespace widgetkit
