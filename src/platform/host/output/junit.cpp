#include "platform/host/output/junit.hpp"

namespace host {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequenceAt(const std::string& text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t length = c < 0x80                ? 1
                               : c >= 0xC2 && c < 0xE0 ? 2
                               : c >= 0xE0 && c < 0xF0 ? 3
                               : c >= 0xF0 && c < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

// Text fit for an attribute or an element: markup escaped, and the characters XML 1.0 cannot
// carry at all (most controls) replaced.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char ch = text[at];
        const auto c = static_cast<unsigned char>(ch);
        // Bytes that are not UTF-8 (a file name's, say) would make the whole file unreadable.
        if (c >= 0x80) {
            const std::size_t length = sequenceAt(text, at);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
            } else {
                out.append(text, at, length);
                at += length - 1;
            }
            continue;
        }
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += c < 0x20 ? '?' : ch;
        }
    }
    return out;
}

}  // namespace

std::string junitXml(const std::string& suiteName, const std::vector<JunitCase>& cases) {
    std::size_t failures = 0, errors = 0;
    for (const auto& c : cases) {
        failures += c.outcome == JunitCase::Outcome::failed;
        errors += c.outcome == JunitCase::Outcome::error;
    }
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string counts = " tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
                               std::to_string(failures) + "\" errors=\"" + std::to_string(errors) +
                               "\"";
    out += "<testsuites" + counts + ">\n";
    out += "  <testsuite name=\"" + escaped(suiteName) + "\"" + counts + ">\n";
    for (const auto& c : cases) {
        out += "    <testcase classname=\"" + escaped(suiteName) + "\" name=\"" + escaped(c.name) +
               "\"";
        if (c.outcome == JunitCase::Outcome::passed) {
            out += "/>\n";
            continue;
        }
        const char* tag = c.outcome == JunitCase::Outcome::failed ? "failure" : "error";
        out += ">\n      <" + std::string(tag) + " message=\"" + escaped(c.message) + "\">" +
               escaped(c.message) + "</" + tag + ">\n    </testcase>\n";
    }
    out += "  </testsuite>\n</testsuites>\n";
    return out;
}

}  // namespace host
