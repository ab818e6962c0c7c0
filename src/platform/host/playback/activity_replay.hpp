// The live activity played from a file of push payloads: reading the pushes, then reporting what
// the platform's lifecycle made of them as JSON Lines and as a filmstrip page.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/host/draw/executor.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/widgetkit/activity_lifecycle.hpp"

namespace host {

// One line of push payloads read for `widget`: a date the host cannot print fails its line.
widgetkit::ActivityArrival readArrival(const widgetkit::HostActivityWidget& widget,
                                       std::string_view text, int line);

// Where a replay draws: the folder, the request each picture starts from, where the page ends
// up (as the summary names it), and the most pictures drawn.
struct ReplayDrawing {
    std::filesystem::path dir;
    DrawRequest draw;
    std::string index;
    std::size_t maxPictures = 2000;
};

// Plays the push payloads of `lines` as they are read and prints the playback as JSON Lines,
// one per payload then a summary. With `drawing` each applied state is drawn in every
// presentation the phone has, until the bound, and the folder gets an index.html filmstrip; a
// note on `err` says where the drawing stopped. What is held does not grow with the lines.
widgetkit::ActivityPlayback replayActivity(Executor& executor,
                                           const widgetkit::HostActivityWidget& widget,
                                           InputLines& lines,
                                           const std::optional<ReplayDrawing>& drawing,
                                           std::ostream& out, std::ostream& err,
                                           const std::string& program);

}  // namespace host
