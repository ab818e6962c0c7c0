// A value or the reason the toolkit could not make it from the caller's numbers: the toolkit's
// one way of reporting what a caller decides about, in the shape of foundation's results.
#pragma once

#include <string>

#include "platform/foundation/result.hpp"

namespace toolkit {

struct DrawingError {
    enum class Kind {
        badScale,   // not a positive, finite number of pixels per point
        tooLarge,   // more pixels a side than a surface holds
        noSurface,  // the graphics library refused the surface
    };
    Kind kind;
    std::string message;  // one line for a person
    bool operator==(const DrawingError&) const = default;
};

template <class T>
using Result = foundation::BasicResult<T, DrawingError>;

}  // namespace toolkit
