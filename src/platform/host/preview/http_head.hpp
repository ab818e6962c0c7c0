// A request's line and headers read from the bytes received so far, within bounds on their size
// and count that hold before anything of them is looked at.
#pragma once

#include <cstddef>
#include <string>

#include "platform/host/preview/http_server.hpp"

namespace host::http {

struct Head {
    Request request;
    std::size_t contentLength = 0;
    bool chunked = false;  // a body of no stated length
    bool close = false;    // the client asks to close after the answer
};

struct HeadStatus {
    enum class Kind { partial, read, refused } kind = Kind::partial;
    std::size_t length = 0;  // read: the head's bytes, blank line included
    int status = 0;          // refused: the answer's status, and one line of why
    std::string reason;
};

// The head at the start of `bytes`: read, refused (past `maxBytes` or `maxHeaders`, or
// malformed), or not whole yet.
HeadStatus readHead(const std::string& bytes, std::size_t maxBytes, std::size_t maxHeaders,
                    Head& head);

const char* statusText(int status);

}  // namespace host::http
