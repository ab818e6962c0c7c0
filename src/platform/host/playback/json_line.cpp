#include "platform/host/playback/json_line.hpp"

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

namespace host {

namespace {

struct MemberCollector {
    std::string_view line;
    rapidjson::InsituStringStream* stream = nullptr;
    int maxDepth = 0;
    int depth = 0;
    bool topIsObject = false;
    bool tooDeep = false;
    bool surrogate = false;
    std::size_t valueFrom = 0;  // where the current top-level member's text starts
    std::vector<JsonLineMember> members;

    std::size_t here() const { return stream->Tell(); }
    // Inside the top-level object, outside any value nested in it.
    bool topLevelMember() const { return depth == 1 && topIsObject; }

    // The value of a top-level member begins: its text runs from after the colon.
    void begin(JsonLineMember::Kind kind) {
        if (!topLevelMember()) return;
        members.back().kind = kind;
    }
    // A top-level member's value ends at the stream's position.
    void end() {
        if (!topLevelMember()) return;
        std::size_t from = line.find(':', valueFrom) + 1;
        while (from < line.size() && (line[from] == ' ' || line[from] == '\t' ||
                                      line[from] == '\r' || line[from] == '\n'))
            ++from;
        members.back().raw = line.substr(from, here() - from);
    }
    bool scalar(JsonLineMember::Kind kind) {
        if (depth == 0) return true;  // a top level that is not an object, reported after
        begin(kind);
        end();
        return true;
    }
    bool loneSurrogate(const char* str, rapidjson::SizeType length) {
        // A lone escaped surrogate is decoded to bytes that are not UTF-8.
        for (rapidjson::SizeType i = 0; i + 1 < length; ++i)
            if (static_cast<unsigned char>(str[i]) == 0xED &&
                static_cast<unsigned char>(str[i + 1]) >= 0xA0)
                return surrogate = true;
        return false;
    }

    bool Null() { return scalar(JsonLineMember::Kind::null); }
    bool Bool(bool b) {
        if (topLevelMember()) members.back().boolean = b;
        return scalar(JsonLineMember::Kind::boolean);
    }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char*, rapidjson::SizeType, bool) {
        return scalar(JsonLineMember::Kind::number);
    }
    bool String(const char* str, rapidjson::SizeType length, bool) {
        if (loneSurrogate(str, length)) return false;
        if (topLevelMember()) members.back().text.assign(str, length);
        return scalar(JsonLineMember::Kind::string);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool) {
        if (loneSurrogate(str, length)) return false;
        if (topLevelMember()) {
            members.push_back(
                {std::string(str, length), JsonLineMember::Kind::null, {}, {}, false});
            valueFrom = here();
        }
        return true;
    }
    bool open(JsonLineMember::Kind kind) {
        if (depth == 0) topIsObject = kind == JsonLineMember::Kind::object;
        begin(kind);
        if (++depth > maxDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
    bool close() {
        --depth;
        end();
        return true;
    }
    bool StartObject() { return open(JsonLineMember::Kind::object); }
    bool StartArray() { return open(JsonLineMember::Kind::array); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
};

}  // namespace

std::variant<std::vector<JsonLineMember>, std::string> jsonLineMembers(std::string_view line,
                                                                       int maxDepth) {
    // The reader wants text that ends in a NUL, and stops at one inside the line.
    if (line.find('\0') != std::string_view::npos)
        return std::string("not valid JSON (a NUL byte)");
    // Parsed in place and recursively, the nesting bounded by the collector: this way the reader
    // keeps no stack of its own, whose first use in this version of the library does arithmetic
    // on a null pointer. A multi-byte sequence cut short by the end is read to its full length
    // before it is refused, so the copy ends in more than one NUL.
    std::string buffer(line);
    buffer.append(8, '\0');
    rapidjson::InsituStringStream stream(buffer.data());
    MemberCollector collector;
    collector.line = line;  // raw texts are cut from the caller's line, which stays as written
    collector.stream = &stream;
    collector.maxDepth = maxDepth;
    rapidjson::Reader reader;
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag |
                                rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseNumbersAsStringsFlag;
    const auto result = reader.Parse<kFlags>(stream, collector);
    if (collector.tooDeep) return std::string("nested too deeply");
    if (collector.surrogate) return std::string("not valid JSON (a lone surrogate escape)");
    if (result.IsError()) return "not valid JSON (at byte " + std::to_string(result.Offset()) + ")";
    if (!collector.topIsObject) return std::string("expected a JSON object");
    return std::move(collector.members);
}

}  // namespace host
