#include "platform/host/preview/http_head.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace host::http {

namespace {

constexpr std::size_t kMaxTarget = 8 * 1024;

bool isToken(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return std::isalnum(u) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

HeadStatus refused(int status, std::string reason) {
    HeadStatus s;
    s.kind = HeadStatus::Kind::refused;
    s.status = status;
    s.reason = std::move(reason);
    return s;
}

void readQuery(std::string_view query, std::multimap<std::string, std::string>& params) {
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        params.emplace(
            decodeUrl(pair.substr(0, eq), true),
            eq == std::string_view::npos ? std::string() : decodeUrl(pair.substr(eq + 1), true));
    }
}

}  // namespace

std::string decodeUrl(std::string_view text, bool plusIsSpace) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (text[i] == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

HeadStatus readHead(const std::string& bytes, std::size_t maxBytes, std::size_t maxHeaders,
                    Head& head) {
    const std::string tooLarge = "the request's headers are over " + std::to_string(maxBytes) +
                                 " bytes or " + std::to_string(maxHeaders) + " lines";
    // The lines are found first, and counted as they are: nothing is kept of a head that
    // passes a bound.
    std::vector<std::string_view> lines;
    std::size_t at = 0, end = 0;
    for (;;) {
        const auto newline = bytes.find('\n', at);
        if (newline == std::string::npos || newline >= maxBytes) {
            if (bytes.size() > maxBytes) return refused(431, tooLarge);
            return {};
        }
        std::string_view line(bytes.data() + at, newline - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = newline + 1;
        if (line.empty()) {
            end = at;
            break;
        }
        if (lines.size() > maxHeaders) return refused(431, tooLarge);
        lines.push_back(line);
    }
    if (lines.empty()) return refused(400, "a request begins with its line");

    const std::string_view first = lines.front();
    const auto space1 = first.find(' ');
    const auto space2 = space1 == std::string_view::npos ? space1 : first.find(' ', space1 + 1);
    if (space2 == std::string_view::npos || first.find(' ', space2 + 1) != std::string_view::npos)
        return refused(400, "the request's line is not METHOD TARGET HTTP/1.1");
    const std::string_view method = first.substr(0, space1);
    const std::string_view target = first.substr(space1 + 1, space2 - space1 - 1);
    const std::string_view version = first.substr(space2 + 1);
    if (!isToken(method) || target.empty())
        return refused(400, "the request's line is not METHOD TARGET HTTP/1.1");
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refused(505, "only HTTP/1.1 and HTTP/1.0 are served");
    if (target.size() > kMaxTarget) return refused(414, "the request's address is too long");
    if (target.front() != '/') return refused(400, "the request's address must begin with /");

    Request& r = head.request;
    r.method = std::string(method);
    const auto question = target.find('?');
    r.path = decodeUrl(target.substr(0, question), false);
    if (question != std::string_view::npos) readQuery(target.substr(question + 1), r.params);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return refused(400, "a header line is not NAME: VALUE");
        const std::string_view value = trim(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return (u < 0x20 && c != '\t') || u == 0x7f;
            }))
            return refused(400, "a header holds a control character");
        const std::string name = lower(line.substr(0, colon));
        const auto [found, added] = r.headers.emplace(name, std::string(value));
        if (!added) {
            if (name == "host" || name == "content-length")
                return refused(400, "the " + name + " header is given twice");
            found->second += ", " + std::string(value);
        }
    }
    if (const auto length = r.header("content-length"); !length.empty()) {
        if (length.size() > 18 ||
            !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refused(400, "Content-Length is not a number of bytes");
        head.contentLength = std::stoull(length);
    }
    head.chunked = r.headers.count("transfer-encoding") > 0;
    const std::string connection = lower(r.header("connection"));
    head.close = version == "HTTP/1.0" ? connection.find("keep-alive") == std::string::npos
                                       : connection.find("close") != std::string::npos;
    HeadStatus status;
    status.kind = HeadStatus::Kind::read;
    status.length = end;
    return status;
}

const char* statusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 422:
            return "Unprocessable Content";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

}  // namespace host::http
