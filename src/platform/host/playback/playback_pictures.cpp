#include "platform/host/playback/playback_pictures.hpp"

#include <cstdio>
#include <functional>

namespace host {

std::string playbackPictureName(int number, const std::string& name, ImageFormat format) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%03d-", number);
    return prefix + name + fileExtension(format);
}

std::vector<double> drawPlaybackPictures(Executor& executor,
                                         const std::vector<PlaybackPicture>& pictures,
                                         const std::filesystem::path& folder) {
    std::vector<double> widths(pictures.size());
    const std::function<double(std::size_t)> work = [&](std::size_t i) {
        const DrawResult drawn = executor.execute(pictures[i].request);
        savePicture((folder / pictures[i].file).string(), *drawn.picture);
        return drawn.picture->points.width;
    };
    const std::function<void(std::size_t, double*, std::exception_ptr)> deliver =
        [&](std::size_t i, double* width, std::exception_ptr error) {
            if (error) std::rethrow_exception(error);
            widths[i] = *width;
        };
    runInOrder(pictures.size(), work, deliver);
    return widths;
}

}  // namespace host
