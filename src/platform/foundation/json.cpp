#include "platform/foundation/json.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace foundation {

using nlohmann::ordered_json;

namespace {

DecodingError corrupted(std::string key, std::string detail) {
    return {DecodingError::Kind::dataCorrupted, std::move(key), std::move(detail)};
}

// What a number written in the document stands for when read as Int64.
struct NumberReading {
    bool isInt64;
    std::int64_t int64;
    double other;  // when not an Int64: a value that no Int64 reading accepts, or the number
};

// Reads a number by its exact decimal value: a whole value within Int64 is that integer
// (`1200`, `-0`, `1.0`, `1e2`); anything else keeps a double that cannot pass for one, so that a
// value whose double merely rounds to a whole Int64 (`-9223372036854775809.0`, `1e-400`) is
// still refused.
NumberReading readNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::string digits;
    long long point = 0;  // how many digits stand before the decimal point
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++point) digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits += text[i];
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        long long exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
        point += negativeExponent ? -exponent : exponent;
    }
    // Leading zeros move the point; trailing zeros change nothing.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return {true, 0, 0};
    point -= static_cast<long long>(first);
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    const bool whole = static_cast<long long>(digits.size()) <= point;
    if (whole && point <= 19) {
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
        const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
        if (digits.size() < 19 || digits <= limit) {
            if (negative && digits == limit)
                return {true, std::numeric_limits<std::int64_t>::min(), 0};
            std::int64_t magnitude = 0;
            for (char c : digits) magnitude = magnitude * 10 + (c - '0');
            return {true, negative ? -magnitude : magnitude, 0};
        }
    }
    // Beyond Int64, or with a fraction: no Int64 reading may accept it.
    if (whole) return {false, 0, negative ? -1e300 : 1e300};
    return {false, 0, 0.5};
}

// The parsed document: values in a small tree whose strings point into the document's own copy
// of the text, decoded in place.
struct Node {
    using Type = JSONKind;
    Type type = Type::null;
    bool boolean = false;
    NumberReading number{true, 0, 0};
    std::string_view text;
    // Where the value's text begins and ends, as byte offsets into the document: the parse
    // rewrites strings in place, so a value as written is cut from the caller's bytes.
    std::size_t begin = 0;
    std::size_t end = 0;
    // Objects: names and values side by side, in document order. Arrays: values only.
    std::vector<std::string_view> names;
    std::vector<Node> elements;
};

struct Document {
    std::string buffer;  // the text, parsed in place
    Node root;
};

constexpr std::size_t kTypicalMembers = 12;

// Builds the tree from the parser's events. Nesting deeper than `maxDepth` stops the parse
// before it is built, which also bounds the parser's recursion.
struct TreeBuilder {
    Node& root;
    rapidjson::InsituStringStream& input;
    std::string_view source;  // the text as given
    const char* parsed;       // its copy, which the parse rewrites in place
    int maxDepth;
    std::vector<Node*> open{};  // containers not yet closed, innermost last
    std::string_view key{};
    bool started = false;
    bool tooDeep = false;
    bool loneSurrogate = false;

    // Where each value's text lies: the parser reads strings and numbers through a copy of the
    // stream, which stays at their start while they are reported, so those two are placed by
    // their text; literals and brackets are read from the stream, which then stands past them.
    Node* add(Node::Type type, std::size_t begin, std::size_t end) {
        Node* node;
        if (!started) {
            started = true;
            node = &root;
        } else if (Node* parent = open.back(); parent->type == Node::Type::object) {
            // An open container is always its parent's last child, so pointers to the open
            // chain stay valid while later siblings are added.
            parent->names.push_back(key);
            node = &parent->elements.emplace_back();
        } else {
            node = &parent->elements.emplace_back();
        }
        node->type = type;
        node->begin = begin;
        node->end = end;
        return node;
    }
    Node* addLiteral(Node::Type type, std::size_t length) {
        return add(type, input.Tell() - length, input.Tell());
    }
    bool Null() { return addLiteral(Node::Type::null, 4) != nullptr; }
    bool Bool(bool b) {
        addLiteral(Node::Type::boolean, b ? 4 : 5)->boolean = b;
        return true;
    }
    // Numbers arrive as their text (kParseNumbersAsStringsFlag); the typed forms never come.
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        // A number is left where it stands in the copy.
        const auto begin = static_cast<std::size_t>(str - parsed);
        add(Node::Type::number, begin, begin + length)->number =
            readNumber(std::string_view(str, length));
        return true;
    }
    bool String(const char* str, rapidjson::SizeType length, bool) {
        if (holdsSurrogate(str, length)) return false;
        // A string is decoded into the copy from just after its opening quote; its closing quote
        // is found in the text as given, where the escapes still stand.
        const auto from = static_cast<std::size_t>(str - parsed);
        std::size_t end = from;
        while (source[end] != '"') end += source[end] == '\\' ? 2 : 1;
        add(Node::Type::string, from - 1, end + 1)->text = std::string_view(str, length);
        return true;
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        if (holdsSurrogate(str, length)) return false;
        key = std::string_view(str, length);
        return true;
    }
    bool StartObject() { return openContainer(Node::Type::object); }
    bool StartArray() { return openContainer(Node::Type::array); }
    bool EndObject(rapidjson::SizeType) { return closeContainer(); }
    bool EndArray(rapidjson::SizeType) { return closeContainer(); }

  private:
    // The parser pairs a high surrogate escape with the low one after it, but writes a lone low
    // one (DC00 escaped) as the three bytes of a surrogate code point, which is not UTF-8. The
    // platform's decoder refuses a lone surrogate of either kind, and so do we.
    bool holdsSurrogate(const char* str, rapidjson::SizeType length) {
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i) {
            if (static_cast<unsigned char>(str[i]) == 0xED &&
                static_cast<unsigned char>(str[i + 1]) >= 0xA0) {
                loneSurrogate = true;
                return true;
            }
        }
        return false;
    }

    bool openContainer(Node::Type type) {
        if (static_cast<int>(open.size()) >= maxDepth) {
            tooDeep = true;
            return false;
        }
        Node* node = add(type, input.Tell() - 1, input.Tell());  // the end is set when it closes
        // Records are small top-level objects; room for one up front saves the growing copies.
        // Only the root gets it, so that many small containers cannot multiply it.
        if (open.empty() && type == Node::Type::object) {
            node->elements.reserve(kTypicalMembers);
            node->names.reserve(kTypicalMembers);
        }
        open.push_back(node);
        return true;
    }
    bool closeContainer() {
        open.back()->end = input.Tell();
        open.pop_back();
        return true;
    }
};

// In situ and recursive (bounded by the depth limit above): this way the parser keeps no stack
// of its own, whose first use in this version of the library does arithmetic on a null pointer.
constexpr unsigned kParseFlags = rapidjson::kParseInsituFlag |
                                 rapidjson::kParseValidateEncodingFlag |  // invalid UTF-8 fails
                                 rapidjson::kParseNumbersAsStringsFlag;   // numbers read exactly

constexpr std::size_t kEndPadding = 8;

// Why a text could not be read; each reader words it in its own manner.
struct Refusal {
    enum class Reason { nulByte, tooDeep, loneSurrogate, malformed };
    Reason reason;
    int maxDepth = 0;                                             // tooDeep: the limit passed
    rapidjson::ParseErrorCode code = rapidjson::kParseErrorNone;  // malformed: what was wrong
    std::size_t offset = 0;                                       // malformed: where
};

// The one reading of JSON text, for the decoder and the line reader alike.
BasicResult<std::shared_ptr<const Node>, Refusal> parseDocument(std::string_view bytes,
                                                                int maxDepth) {
    // The in-situ reader stops at a NUL byte; in JSON text one is never valid.
    if (bytes.find('\0') != std::string_view::npos) return Refusal{Refusal::Reason::nulByte};
    auto doc = std::make_shared<Document>();
    // A multi-byte sequence cut short by the end is read to its full length before it is
    // refused, so the text ends in more than one NUL.
    doc->buffer.reserve(bytes.size() + kEndPadding);
    doc->buffer.assign(bytes.data(), bytes.size());
    doc->buffer.append(kEndPadding - 1, '\0');
    rapidjson::InsituStringStream input(doc->buffer.data());
    TreeBuilder builder{doc->root, input, bytes, doc->buffer.data(),
                        std::min(maxDepth, kMaxJSONDepth)};
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<kParseFlags>(input, builder);
    if (builder.tooDeep) return Refusal{Refusal::Reason::tooDeep, builder.maxDepth};
    if (builder.loneSurrogate) return Refusal{Refusal::Reason::loneSurrogate};
    if (result.IsError())
        return Refusal{Refusal::Reason::malformed, 0, result.Code(), result.Offset()};
    // The root shares the lifetime of the text its strings point into.
    return std::shared_ptr<const Node>(doc, &doc->root);
}

DecodingError decoderError(const Refusal& refusal) {
    const std::string invalid = "the given data was not valid JSON: ";
    switch (refusal.reason) {
        case Refusal::Reason::nulByte:
            return corrupted("", invalid + "a NUL byte");
        case Refusal::Reason::tooDeep:
            return corrupted("",
                             "nesting deeper than " + std::to_string(refusal.maxDepth) + " levels");
        case Refusal::Reason::loneSurrogate:
            return corrupted("", invalid + "a lone surrogate escape");
        case Refusal::Reason::malformed:
            break;
    }
    return corrupted("", invalid + rapidjson::GetParseError_En(refusal.code) + " at offset " +
                             std::to_string(refusal.offset));
}

// How a JSON Lines line that cannot be read is reported, after "file:line: ".
std::string lineError(const Refusal& refusal) {
    switch (refusal.reason) {
        case Refusal::Reason::nulByte:
            return "not valid JSON (a NUL byte)";
        case Refusal::Reason::tooDeep:
            return "nested too deeply";
        case Refusal::Reason::loneSurrogate:
            return "not valid JSON (a lone surrogate escape)";
        case Refusal::Reason::malformed:
            break;
    }
    return "not valid JSON (at byte " + std::to_string(refusal.offset) + ")";
}

const char* typeName(const Node& v) {
    switch (v.type) {
        case Node::Type::null:
            return "null";
        case Node::Type::boolean:
            return "a boolean";
        case Node::Type::string:
            return "a string";
        case Node::Type::array:
            return "an array";
        case Node::Type::object:
            return "an object";
        case Node::Type::number:
            break;
    }
    return "a number";
}

const Node& asNode(const void* p) {
    return *static_cast<const Node*>(p);
}

// The member's value; the first of repeated keys is the one found.
Result<const Node*> member(const Node& object, std::string_view key, const char* expected) {
    const Node* found = nullptr;
    for (std::size_t i = 0; i < object.names.size(); ++i) {
        if (object.names[i] == key) {
            found = &object.elements[i];
            break;
        }
    }
    if (found == nullptr)
        return DecodingError{DecodingError::Kind::keyNotFound, std::string(key),
                             "no value associated with the key"};
    if (found->type == Node::Type::null)
        return DecodingError{DecodingError::Kind::valueNotFound, std::string(key),
                             std::string("expected ") + expected + " but found null"};
    return found;
}

}  // namespace

const char* kindName(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::keyNotFound:
            return "keyNotFound";
        case DecodingError::Kind::valueNotFound:
            return "valueNotFound";
        case DecodingError::Kind::typeMismatch:
            return "typeMismatch";
        case DecodingError::Kind::dataCorrupted:
            return "dataCorrupted";
    }
    return "dataCorrupted";
}

std::string DecodingError::description() const {
    return std::string(kindName(kind)) + ": " + ordered_json(key).dump();
}

bool KeyedDecodingContainer::contains(std::string_view key) const {
    auto m = member(asNode(object_), key, "");
    return m.ok() || m.error().kind == DecodingError::Kind::valueNotFound;
}

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    std::vector<std::string> keys;
    for (auto name : asNode(object_).names) keys.emplace_back(name);
    return keys;
}

Result<std::int64_t> KeyedDecodingContainer::decodeInt64(std::string_view key) const {
    auto m = member(asNode(object_), key, "Int64");
    if (!m) return m.error();
    const Node& v = **m;
    if (v.type == Node::Type::number && v.number.isInt64) return v.number.int64;
    auto mismatch = [&](const std::string& why) {
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key), why};
    };
    if (v.type == Node::Type::number)
        return mismatch(v.number.other == 0.5 ? "number is not a whole number"
                                              : "number does not fit in Int64");
    return mismatch(std::string("expected Int64 but found ") + typeName(v));
}

Result<std::string> KeyedDecodingContainer::decodeString(std::string_view key) const {
    auto m = member(asNode(object_), key, "String");
    if (!m) return m.error();
    if ((*m)->type != Node::Type::string)
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected String but found ") + typeName(**m)};
    return std::string((*m)->text);
}

Result<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    auto m = member(asNode(object_), key, "a keyed container");
    if (!m) return m.error();
    if ((*m)->type != Node::Type::object)
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected a keyed container but found ") + typeName(**m)};
    // The nested object lives as long as the document that owns it.
    return KeyedDecodingContainer(doc_, *m);
}

Result<KeyedDecodingContainer> JSONDecoder::container(std::string_view bytes) const {
    auto doc = parseDocument(bytes, kMaxJSONDepth);
    if (!doc) return decoderError(doc.error());
    const Node& root = **doc;
    if (root.type != Node::Type::object)
        return DecodingError{DecodingError::Kind::typeMismatch, "",
                             std::string("expected a keyed container but found ") + typeName(root)};
    std::shared_ptr<const void> owner = *doc;
    return KeyedDecodingContainer(owner, doc->get());
}

std::variant<std::vector<JSONLineMember>, std::string> jsonLineMembers(std::string_view line,
                                                                       int maxDepth) {
    auto doc = parseDocument(line, maxDepth);
    if (!doc) return lineError(doc.error());
    const Node& root = **doc;
    if (root.type != Node::Type::object) return std::string("expected a JSON object");
    std::vector<JSONLineMember> members;
    members.reserve(root.elements.size());
    for (std::size_t i = 0; i < root.elements.size(); ++i) {
        const Node& value = root.elements[i];
        JSONLineMember& m = members.emplace_back();
        m.key = root.names[i];
        m.kind = value.type;
        m.raw = line.substr(value.begin, value.end - value.begin);
        if (value.type == Node::Type::string) m.text = value.text;
        m.boolean = value.boolean;
    }
    return members;
}

struct KeyedEncodingContainer::Impl {
    ordered_json object = ordered_json::object();
};

KeyedEncodingContainer::KeyedEncodingContainer() : impl_(std::make_unique<Impl>()) {}
KeyedEncodingContainer::~KeyedEncodingContainer() = default;
KeyedEncodingContainer::KeyedEncodingContainer(KeyedEncodingContainer&&) noexcept = default;
KeyedEncodingContainer& KeyedEncodingContainer::operator=(KeyedEncodingContainer&&) noexcept =
    default;

void KeyedEncodingContainer::encode(std::string_view key, std::int64_t value) {
    impl_->object[std::string(key)] = value;
}
void KeyedEncodingContainer::encode(std::string_view key, const std::string& value) {
    impl_->object[std::string(key)] = value;
}
void KeyedEncodingContainer::encode(std::string_view key, const KeyedEncodingContainer& nested) {
    impl_->object[std::string(key)] = nested.impl_->object;
}
std::string KeyedEncodingContainer::json() const {
    return impl_->object.dump();
}

}  // namespace foundation
