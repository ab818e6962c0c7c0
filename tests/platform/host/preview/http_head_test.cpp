// A request's head read within its bounds: refused past them before anything is looked at, and
// read into the method, path, query and headers otherwise.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/preview/http_head.hpp"

namespace {

using host::http::Head;
using host::http::HeadStatus;
using host::http::readHead;

std::string headers(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "X-" + std::to_string(i) + ": v\r\n";
    return out;
}

TEST(HttpHeadTest, RefusedPastItsBoundsOrMalformedAndReadOtherwise) {
    struct Case {
        std::string bytes;
        HeadStatus::Kind kind;
        int status;  // refused
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n";
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: h", HeadStatus::Kind::partial, 0},
        {get + headers(99) + "\r\n", HeadStatus::Kind::read, 0},
        {get + headers(100) + "\r\n", HeadStatus::Kind::refused, 431},
        // Refused as soon as the count is passed, without waiting for the end.
        {get + headers(200), HeadStatus::Kind::refused, 431},
        {get + "X-Long: " + std::string(17000, 'a'), HeadStatus::Kind::refused, 431},
        {get + "X-Long: " + std::string(17000, 'a') + "\r\n\r\n", HeadStatus::Kind::refused, 431},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", HeadStatus::Kind::refused, 414},
        {"GET / HTTP/2.0\r\n\r\n", HeadStatus::Kind::refused, 505},
        {"GET /  HTTP/1.1\r\n\r\n", HeadStatus::Kind::refused, 400},
        {"GET http://a/ HTTP/1.1\r\n\r\n", HeadStatus::Kind::refused, 400},
        {"\r\n\r\n", HeadStatus::Kind::refused, 400},
        {get + "Host: again\r\n\r\n", HeadStatus::Kind::refused, 400},
        {get + " folded\r\n\r\n", HeadStatus::Kind::refused, 400},
        {get + "No colon\r\n\r\n", HeadStatus::Kind::refused, 400},
        {get + "X: a\x01"
               "b\r\n\r\n",
         HeadStatus::Kind::refused, 400},
        {get + "Content-Length: 1e3\r\n\r\n", HeadStatus::Kind::refused, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 60));
        Head head;
        const auto status = readHead(c.bytes, 16 * 1024, 100, head);
        EXPECT_EQ(status.kind, c.kind);
        if (c.kind == HeadStatus::Kind::refused) {
            EXPECT_EQ(status.status, c.status);
        }
    }

    Head head;
    const std::string bytes =
        "GET /picture/widget/system%53mall?a=1&b=x+y%21&a=2&flag HTTP/1.0\r\n"
        "HOST:  127.0.0.1:8 \r\nX-A: 1\r\nx-a: 2\r\nContent-Length: 0\r\n\r\nGET / HTTP/1.1";
    const auto status = readHead(bytes, 16 * 1024, 100, head);
    ASSERT_EQ(status.kind, HeadStatus::Kind::read);
    EXPECT_EQ(bytes.substr(status.length), "GET / HTTP/1.1");
    EXPECT_EQ(head.request.method, "GET");
    EXPECT_EQ(head.request.path, "/picture/widget/systemSmall");
    EXPECT_EQ(head.request.params.count("a"), 2u);
    EXPECT_EQ(head.request.params.find("b")->second, "x y!");
    EXPECT_EQ(head.request.params.find("flag")->second, "");
    EXPECT_EQ(head.request.header("host"), "127.0.0.1:8");
    EXPECT_EQ(head.request.header("x-a"), "1, 2");
    EXPECT_TRUE(head.close);  // HTTP/1.0 without keep-alive
}

}  // namespace
