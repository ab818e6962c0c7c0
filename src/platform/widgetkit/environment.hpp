// The host's environment values that views read while their bodies are evaluated.
#pragma once

#include "platform/widgetkit/widget_family.hpp"

namespace widgetkit {

struct EnvironmentValues {
    WidgetFamily widgetFamily = WidgetFamily::systemSmall();
    // The always-on display is dimmed: views may draw themselves darker.
    bool isLuminanceReduced = false;
};

// The environment in force on this thread: the host's innermost scope, or the defaults.
const EnvironmentValues& currentEnvironment();

// The host sets the environment for the views it evaluates inside the scope.
class EnvironmentScope {
  public:
    explicit EnvironmentScope(EnvironmentValues values);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  private:
    EnvironmentValues values_;
    const EnvironmentValues* previous_;
};

// A binding to one environment value, resolved when it is read (in a view's body).
template <class T>
class Environment {
  public:
    explicit Environment(T EnvironmentValues::*keyPath) : keyPath_(keyPath) {}
    T wrappedValue() const { return currentEnvironment().*keyPath_; }

  private:
    T EnvironmentValues::*keyPath_;
};

}  // namespace widgetkit
