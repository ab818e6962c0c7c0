// Reading view trees back from the JSON that toJson prints, so that a printed tree can be laid
// out again without the code that built it.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/toolkit/names.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {

// A tree that is not one toJson prints. The message starts "not a view tree: " and names the
// member where it goes wrong by its JSON pointer.
struct TreeReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using TreePointer = nlohmann::json::json_pointer;
// Each node read, with the pointer of the member it was read from.
using TreePlaces = std::vector<std::pair<const Node*, TreePointer>>;

// Views are read by recursion: a tree nested deeper than this is refused rather than allowed to
// exhaust the stack. No tree the toolkit prints comes near it.
inline constexpr int kMaxTreeDepth = 512;

// The view `tree` holds, `tree` being the member at `at` of the document the pointers name.
// A Text shows its "text": it keeps the key and arguments it was printed with when they still
// give that text, and is read as that text verbatim otherwise (as after an edit of the text
// alone); a Label's title likewise. A GeometryReader keeps the content it was printed with,
// whatever size it is given. When `places` is given, every node made is added to it. Throws
// TreeReadError.
View viewFromJson(const nlohmann::json& tree, const TreePointer& at = TreePointer(),
                  TreePlaces* places = nullptr);

// The reader's own checks, for documents that hold views among other members; each throws
// TreeReadError naming `at`.
const nlohmann::json& treeMember(const nlohmann::json& object, std::string_view key,
                                 const TreePointer& at);
// The member `key` of `object`, which must be a list.
const nlohmann::json& treeList(const nlohmann::json& object, std::string_view key,
                               const TreePointer& at);
// A number as toJson prints it: "infinity", "-infinity" and "nan" included.
double treeNumber(const nlohmann::json& value, const TreePointer& at);
[[noreturn]] void throwUnknownName(const nlohmann::json& value, const TreePointer& at);

// The value of E that `value` names in E's table of names.
template <class E>
E treeName(const nlohmann::json& value, const TreePointer& at) {
    if (value.is_string())
        if (const auto named = fromName<E>(value.get_ref<const std::string&>())) return *named;
    throwUnknownName(value, at);
}

}  // namespace toolkit
