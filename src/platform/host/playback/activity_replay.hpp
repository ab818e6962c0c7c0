// The live activity played from a file of push payloads: reading the pushes, then reporting what
// the platform's lifecycle made of them as JSON Lines and as a filmstrip page.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/host/draw/executor.hpp"
#include "platform/widgetkit/activity_lifecycle.hpp"

namespace host {

// The payloads of a JSON Lines text, numbered by line, read for `widget`.
std::vector<widgetkit::ActivityArrival> readArrivals(const widgetkit::HostActivityWidget& widget,
                                                     std::string_view text);

// Prints the playback as JSON Lines, one per payload then a summary; with `outDir` each applied
// state is drawn in every presentation (through `executor`, with the settings and options of
// `draw`) and the folder gets an index.html filmstrip; the summary names the page as `index`
// (where the folder ends up when it is built aside), else as written.
void reportReplay(Executor& executor, const widgetkit::ActivityPlayback& playback,
                  const std::optional<std::filesystem::path>& outDir, const DrawRequest& draw,
                  std::ostream& out, const std::string& index = {});

}  // namespace host
