// One line of a JSON Lines file read as the members of an object, each with its text as written.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

struct JsonLineMember {
    enum class Kind { null, boolean, number, string, object, array };
    std::string key;
    Kind kind = Kind::null;
    std::string_view raw;  // the value exactly as the line writes it
    std::string text;      // a string value, its escapes decoded
    bool boolean = false;
};

// The members of the object on `line`, in the order written, or why it is not one: not valid
// JSON (invalid UTF-8 and lone surrogate escapes included), nested deeper than `maxDepth`, or not
// an object. Numbers are never converted, so a member's raw text keeps every digit.
std::variant<std::vector<JsonLineMember>, std::string> jsonLineMembers(std::string_view line,
                                                                       int maxDepth);

}  // namespace host
