#include "platform/host/output/junit.hpp"

namespace host {

namespace {

// Text fit for an attribute or an element: markup escaped, and the characters XML 1.0 cannot
// carry at all (most controls) replaced.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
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
