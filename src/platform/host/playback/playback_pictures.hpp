// The pictures a playback draws as it reports: a batch drawn on every core, each saved under its
// number and name as soon as it is drawn.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/screens.hpp"

namespace host {

struct PlaybackPicture {
    DrawRequest request;
    std::string file;  // "007-systemSmall.png"
};

// "007-systemSmall.png": the number of the request or line it shows, then what it shows.
std::string playbackPictureName(int number, const std::string& name, ImageFormat format);

// Each picture drawn and saved in `folder`; their widths in points, in order.
std::vector<double> drawPlaybackPictures(Executor& executor,
                                         const std::vector<PlaybackPicture>& pictures,
                                         const std::filesystem::path& folder);

}  // namespace host
