#include "platform/foundation/json.hpp"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <set>
#include <vector>

namespace foundation {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

struct TooDeep {};

DecodingError corrupted(std::string key, std::string detail) {
    return {DecodingError::Kind::dataCorrupted, std::move(key), std::move(detail)};
}

// A number written with a fraction or an exponent, as its exact decimal value dictates: a whole
// value within Int64 becomes that integer (`1.0`, `1e2`), and a value whose double merely rounds
// to one (`-9223372036854775809.0`, `1e-400`) is kept out of reach of the Int64 reading.
json exactFloat(double rounded, const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::string digits;
    long long point = 0;  // digits before the decimal point
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++point) digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) digits += text[i];
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        long long exponent = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000LL);
        point += negativeExponent ? -exponent : exponent;
    }
    // Leading zeros move the point; trailing zeros change nothing.
    std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return std::int64_t{0};
    point -= static_cast<long long>(first);
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    const bool whole = static_cast<long long>(digits.size()) <= point;
    const bool fits = whole && point <= 19;
    if (fits) {
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
        const std::string limit = negative ? "9223372036854775808" : "9223372036854775807";
        if (digits.size() < 19 || digits <= limit) {
            if (negative && digits == limit) return std::numeric_limits<std::int64_t>::min();
            std::int64_t magnitude = std::stoll(digits);
            return negative ? -magnitude : magnitude;
        }
    }
    // Not a whole Int64: keep the double unless it would pass for one.
    const bool passesForWhole = std::isfinite(rounded) && rounded == std::trunc(rounded) &&
                                rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0;
    if (!passesForWhole) return rounded;
    return whole ? std::copysign(1e300, rounded) : 0.5;
}

// Builds the document with the platform's reading: the first of repeated keys wins, and nesting
// deeper than kMaxJSONDepth is refused before it can exhaust the stack.
class DocumentBuilder : public nlohmann::json_sax<json> {
public:
    json root;
    bool tooDeep = false;
    std::string parseError;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t& text) override {
        return put(exactFloat(v, text));
    }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t&) override { return false; }  // the text parser never produces it
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (dropDepth_ > 0) return true;
        if (stack_.back()->contains(k)) {
            dropNext_ = true;  // a repeated key: its value is read and dropped
        } else {
            pendingKey_ = std::move(k);
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        parseError = e.what();
        return false;
    }

private:
    std::vector<json*> stack_;
    std::string pendingKey_;
    int depth_ = 0;
    bool dropNext_ = false;  // the next value belongs to a repeated key
    int dropDepth_ = 0;      // open containers inside a dropped value

    json* place(json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        json& member = parent[pendingKey_];
        member = std::move(v);
        return &member;
    }
    bool put(json&& v) {
        if (dropDepth_ > 0) return true;
        if (dropNext_) {
            dropNext_ = false;
            return true;
        }
        place(std::move(v));
        return true;
    }
    bool open(json&& container) {
        if (++depth_ > kMaxJSONDepth) {
            tooDeep = true;
            return false;
        }
        if (dropDepth_ > 0 || dropNext_) {
            dropNext_ = false;
            ++dropDepth_;
            return true;
        }
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        --depth_;
        if (dropDepth_ > 0) {
            --dropDepth_;
            return true;
        }
        stack_.pop_back();
        return true;
    }
};

Result<std::shared_ptr<json>> parseDocument(std::string_view bytes) {
    DocumentBuilder builder;
    bool ok = json::sax_parse(bytes.begin(), bytes.end(), &builder,
                                      nlohmann::detail::input_format_t::json, /*strict=*/true);
    if (builder.tooDeep)
        return corrupted("", "nesting deeper than " + std::to_string(kMaxJSONDepth) + " levels");
    if (!ok) return corrupted("", "the given data was not valid JSON: " + builder.parseError);
    return std::make_shared<json>(std::move(builder.root));
}

const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::string: return "a string";
        case json::value_t::array: return "an array";
        case json::value_t::object: return "an object";
        default: return "a number";
    }
}

}  // namespace

const char* kindName(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::keyNotFound: return "keyNotFound";
        case DecodingError::Kind::valueNotFound: return "valueNotFound";
        case DecodingError::Kind::typeMismatch: return "typeMismatch";
        case DecodingError::Kind::dataCorrupted: return "dataCorrupted";
    }
    return "dataCorrupted";
}

std::string DecodingError::description() const {
    return std::string(kindName(kind)) + ": " + ordered_json(key).dump();
}

namespace {
const json& asJson(const void* p) { return *static_cast<const json*>(p); }
}  // namespace

bool KeyedDecodingContainer::contains(std::string_view key) const {
    return asJson(object_).contains(key);
}

std::vector<std::string> KeyedDecodingContainer::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : asJson(object_).items()) keys.push_back(k);
    return keys;
}

namespace {

template <class T>
Result<const json*> member(const json& object, std::string_view key,
                                   const char* expected) {
    auto it = object.find(key);
    if (it == object.end())
        return DecodingError{DecodingError::Kind::keyNotFound, std::string(key),
                             "no value associated with the key"};
    if (it->is_null())
        return DecodingError{DecodingError::Kind::valueNotFound, std::string(key),
                             std::string("expected ") + expected + " but found null"};
    return &*it;
}

}  // namespace

Result<std::int64_t> KeyedDecodingContainer::decodeInt64(std::string_view key) const {
    auto m = member<std::int64_t>(asJson(object_), key, "Int64");
    if (!m) return m.error();
    const json& v = **m;
    auto mismatch = [&](const std::string& why) {
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key), why};
    };
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return mismatch("number does not fit in Int64");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // [-2^63, 2^63) is exactly the doubles that convert to Int64 without overflow.
        if (!std::isfinite(d) || d != std::trunc(d)) return mismatch("number is not a whole number");
        if (d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return mismatch("number does not fit in Int64");
        return static_cast<std::int64_t>(d);
    }
    return mismatch(std::string("expected Int64 but found ") + typeName(v));
}

Result<std::string> KeyedDecodingContainer::decodeString(std::string_view key) const {
    auto m = member<std::string>(asJson(object_), key, "String");
    if (!m) return m.error();
    if (!(*m)->is_string())
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected String but found ") + typeName(**m)};
    return (*m)->get<std::string>();
}

Result<KeyedDecodingContainer> KeyedDecodingContainer::nestedContainer(std::string_view key) const {
    auto m = member<void>(asJson(object_), key, "a keyed container");
    if (!m) return m.error();
    if (!(*m)->is_object())
        return DecodingError{DecodingError::Kind::typeMismatch, std::string(key),
                             std::string("expected a keyed container but found ") + typeName(**m)};
    // The nested object lives as long as the document that owns it.
    return KeyedDecodingContainer(doc_, *m);
}

Result<KeyedDecodingContainer> JSONDecoder::container(std::string_view bytes) const {
    auto doc = parseDocument(bytes);
    if (!doc) return doc.error();
    const auto& root = **doc;
    if (!root.is_object())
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
std::string KeyedEncodingContainer::json() const { return impl_->object.dump(); }

}  // namespace foundation
