// The host's command line: arguments, its settings, and the errors that end a request.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Bad usage: exit 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Bad input or a failed file: exit 1.
struct InputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments of one command, taken option by option; what is left over is an error.
class Arguments {
  public:
    explicit Arguments(std::vector<std::string> args) : args_(std::move(args)) {}

    bool flag(const std::string& name);
    std::optional<std::string> option(const std::string& name);
    std::vector<std::string> options(const std::string& name);  // repeatable
    std::optional<std::string> positional();
    // Throws UsageError naming the first argument nobody took.
    void finish() const;

  private:
    std::vector<std::string> args_;
    std::vector<bool> taken_ = std::vector<bool>(args_.size(), false);
};

// The bytes of FILE, or of standard input for "-"; throws InputError with one line.
std::string readInputArgument(const std::string& path);

// Text made safe to place in an HTML page, inside elements or attribute values.
std::string htmlEscaped(std::string_view text);

// The settings every command takes: applied to the platform before the bundle is evaluated.
struct HostSettings {
    static constexpr const char* help =
        "Host settings (every command):\n"
        "  --container DIR      root of app-group containers (default $QUILLON_CONTAINER, else\n"
        "                       $XDG_DATA_HOME/quillon-widgets/containers, else\n"
        "                       ~/.local/share/quillon-widgets/containers)\n"
        "  --now TIME           the host's clock: ISO-8601 with offset or Z\n"
        "                       (2026-12-12T12:00:00+03:00) or @ and Unix seconds (@1797066000);\n"
        "                       default the real clock. Every moment the host takes lies from\n"
        "                       0002-01-01T00:00:00Z to 9997-12-31T23:59:59Z\n"
        "  --time-zone ZONE     IANA zone name (default TZ, then /etc/localtime)\n"
        "  --os-version X.Y[.Z] the running system version (default 18.2.0, the newest "
        "simulated)\n";

    // Takes the settings out of `args` and applies them; throws UsageError on bad values.
    static void apply(Arguments& args);
};

}  // namespace host
