#include "platform/host/output/page.hpp"

#include <cstdio>

namespace host::page {

namespace {

// Rules every page shares; a page adds its own after them.
constexpr const char* kLayout = R"(<!DOCTYPE html>
<html lang="ru">
<head>
<meta charset="utf-8">
<title>{{title}}</title>
<style>
body{margin:0;padding:24px;background:#2b2d33;color:#eee;font:14px/1.4 sans-serif}
h1{font-size:20px;margin:0 0 4px}h2{font-size:16px;margin:28px 0 8px}
p.note{color:#aaa;margin:0 0 16px}
img{display:block}figure{margin:0}
{{{style}}}
</style>
</head>
<body>
<h1>{{heading}}</h1>
<p class="note">{{note}}</p>
{{{body}}}
</body>
</html>
)";

}  // namespace

std::string render(const Page& page) {
    const std::string body = mstch::render(page.body, page.values);
    return mstch::render(kLayout, mstch::map{{"title", page.title},
                                             {"heading", page.heading},
                                             {"note", page.note},
                                             {"style", page.style},
                                             {"body", body}});
}

std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%g%%", share);
    return text;
}

}  // namespace host::page
