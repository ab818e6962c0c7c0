// Reading a picture to compare from PNG bytes, under the host's size bound.
#pragma once

#include <string>
#include <string_view>

#include "platform/toolkit/bitmap.hpp"

namespace fidelity {

// The PNG's pixels. A header declaring a side longer than kLongestPictureSide is refused before
// any pixel is allocated (a few bytes may declare 65535 by 65535). Throws PictureError naming
// `name` when the bytes are not a PNG, are cut short, or are too large.
toolkit::Bitmap readPicture(std::string_view png, const std::string& name);

}  // namespace fidelity
