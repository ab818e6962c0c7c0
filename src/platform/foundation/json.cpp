#include "platform/foundation/json.hpp"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

namespace foundation {

using nlohmann::ordered_json;

namespace {

using Value = rapidjson::Value;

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

// Feeds the parser's events to the document, refusing nesting deeper than kMaxJSONDepth before
// it is built, and turning each number's text into its Int64 reading.
struct DocumentFeeder {
    rapidjson::Document& doc;
    int depth = 0;
    bool tooDeep = false;

    bool Null() { return doc.Null(); }
    bool Bool(bool b) { return doc.Bool(b); }
    bool Int(int i) { return doc.Int64(i); }
    bool Uint(unsigned u) { return doc.Int64(u); }
    bool Int64(std::int64_t i) { return doc.Int64(i); }
    bool Uint64(std::uint64_t u) { return doc.Double(1e300 + static_cast<double>(u)); }
    bool Double(double d) { return doc.Double(d); }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool) {
        const NumberReading n = readNumber(std::string_view(str, length));
        return n.isInt64 ? doc.Int64(n.int64) : doc.Double(n.other);
    }
    bool String(const char* str, rapidjson::SizeType length, bool copy) {
        return doc.String(str, length, copy);
    }
    bool StartObject() { return open() && doc.StartObject(); }
    bool Key(const char* str, rapidjson::SizeType length, bool copy) {
        return doc.Key(str, length, copy);
    }
    bool EndObject(rapidjson::SizeType members) {
        --depth;
        return doc.EndObject(members);
    }
    bool StartArray() { return open() && doc.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) {
        --depth;
        return doc.EndArray(elements);
    }

  private:
    bool open() {
        if (++depth > kMaxJSONDepth) tooDeep = true;
        return !tooDeep;
    }
};

constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag |         // no recursion
                                 rapidjson::kParseValidateEncodingFlag |  // invalid UTF-8 fails
                                 rapidjson::kParseNumbersAsStringsFlag;   // numbers read exactly

// A parsed document with a first block of memory of its own, so a small record needs no
// allocation for its values.
struct OwnedDocument {
    static constexpr std::size_t kInlineBytes = 2048;
    alignas(std::max_align_t) char buffer[kInlineBytes];
    rapidjson::MemoryPoolAllocator<> allocator{buffer, kInlineBytes, kInlineBytes * 4};
    rapidjson::Document doc{&allocator, 256};
};

Result<std::shared_ptr<const Value>> parseDocument(std::string_view bytes) {
    auto owned = std::make_shared<OwnedDocument>();
    rapidjson::Document* doc = &owned->doc;
    DocumentFeeder feeder{*doc};
    rapidjson::ParseResult result;
    auto generate = [&](rapidjson::Document&) {
        rapidjson::MemoryStream input(bytes.data(), bytes.size());
        rapidjson::Reader reader;
        result = reader.Parse<kParseFlags>(input, feeder);
        return !result.IsError();
    };
    doc->Populate(generate);
    if (feeder.tooDeep)
        return corrupted("", "nesting deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    if (result.IsError())
        return corrupted("", std::string("the given data was not valid JSON: ") +
                                 rapidjson::GetParseError_En(result.Code()) + " at offset " +
                                 std::to_string(result.Offset()));
    // The root value shares the lifetime of everything it holds.
    return std::shared_ptr<const Value>(owned, doc);
}

const char* typeName(const Value& v) {
    if (v.IsNull()) return "null";
    if (v.IsBool()) return "a boolean";
    if (v.IsString()) return "a string";
    if (v.IsArray()) return "an array";
    if (v.IsObject()) return "an object";
    return "a number";
}

const Value& asValue(const void* p) {
    return *static_cast<const Value*>(p);
}

// The member's value; the first of repeated keys is the one found.
Result<const Value*> member(const Value& object, std::string_view key, const char* expected) {
    Value name(rapidjson::StringRef(key.data(), static_cast<rapidjson::SizeType>(key.size())));
    auto it = object.FindMember(name);
    if (it == object.MemberEnd())
        return DecodingError{DecodingError::Kind::keyNotFound, std::string(key),
                             "no value associated with the key"};
    if (it->value.IsNull())
        return DecodingError{DecodingError::Kind::valueNotFound, std::string(key),
                             std::string("expected ") + expected + " but found null"};
    return &it->value;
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
    auto m = member(asValue(object_), key, "");
    return m.ok() || m.error().kind == DecodingError::Kind::valueNotFound;
}

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& m : asValue(object_).GetObject())
        keys.emplace_back(m.name.GetString(), m.name.GetStringLength());
    return keys;
}

Result<std::int64_t> KeyedDecodingContainer::decodeInt64(std::string_view key) const {
    auto m = member(asValue(object_), key, "Int64");
    if (!m) return m.error();
    const Value& v = **m;
    if (v.IsInt64()) return v.GetInt64();
    auto mismatch = [&](const std::string& why) {
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key), why};
    };
    if (v.IsNumber())
        return mismatch(v.GetDouble() == 0.5 ? "number is not a whole number"
                                             : "number does not fit in Int64");
    return mismatch(std::string("expected Int64 but found ") + typeName(v));
}

Result<std::string> KeyedDecodingContainer::decodeString(std::string_view key) const {
    auto m = member(asValue(object_), key, "String");
    if (!m) return m.error();
    if (!(*m)->IsString())
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected String but found ") + typeName(**m)};
    return std::string((*m)->GetString(), (*m)->GetStringLength());
}

Result<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    auto m = member(asValue(object_), key, "a keyed container");
    if (!m) return m.error();
    if (!(*m)->IsObject())
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected a keyed container but found ") + typeName(**m)};
    // The nested object lives as long as the document that owns it.
    return KeyedDecodingContainer(doc_, *m);
}

Result<KeyedDecodingContainer> JSONDecoder::container(std::string_view bytes) const {
    auto doc = parseDocument(bytes);
    if (!doc) return doc.error();
    const Value& root = **doc;
    if (!root.IsObject())
        return DecodingError{DecodingError::Kind::typeMismatch, "",
                             std::string("expected a keyed container but found ") + typeName(root)};
    std::shared_ptr<const void> owner = *doc;
    return KeyedDecodingContainer(owner, doc->get());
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
