// The largest picture the comparison reads, the same bound the host puts on golden references.
#pragma once

namespace fidelity {

// The host refuses a reference PNG whose header declares a side longer than any picture it draws:
// the longest screen side of the phone classes it simulates (932 pt, the 6.7-inch island class in
// src/platform/host/draw/screens.cpp) at the largest scale, 3 (see longestSide() in
// src/platform/host/draw/drawing/compare.cpp). The value is copied rather than called because
// calling it would link the whole host into this tool; a new, larger phone class means raising
// it here too.
inline constexpr int kLongestPictureSide = 932 * 3;

}  // namespace fidelity
