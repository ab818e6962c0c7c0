// The host's HTML pages: one layout (head, style sheet, heading, note) around a body drawn from a
// template. Every value placed with {{name}} is escaped; nothing the host prints is trusted as
// markup.
#pragma once

#include <mstch/mstch.hpp>
#include <string>

namespace host::page {

struct Page {
    std::string title;    // the window's title
    std::string heading;  // the page's first heading
    std::string note;     // one line under it
    std::string style;    // the body's own rules, added to the shared style sheet
    std::string body;     // a template, drawn with `values`
    mstch::map values;
};

std::string render(const Page& page);

// A share of a length as CSS: "12.5%".
std::string percent(double share);

}  // namespace host::page
