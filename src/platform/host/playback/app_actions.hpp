// The phone app's actions that a playback plays against the store: JSON Lines, each with its "at".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.hpp"

namespace host {

struct AppAction {
    enum class Kind { snapshot, bytes, string, remove, reload };
    foundation::Date at;
    int line = 0;
    Kind kind = Kind::snapshot;
    std::string bytes;  // what a snapshot, bytes or string action writes
};

const char* nameOf(AppAction::Kind kind);
// "the app wrote a snapshot (line 3)": for stale spans and captions.
std::string describe(const AppAction& action);

// One line of actions; throws InputError naming `file` and the line.
AppAction readAppAction(std::string_view text, int line, const std::string& file);

}  // namespace host
