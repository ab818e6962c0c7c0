// The host's drawing calls when the drawing side is linked into the same executable.
#include "platform/host/draw/drawing.hpp"

namespace host {

#define QW_FORWARD(result, name, parameters, arguments) \
    result name parameters {                            \
        return drawing::name arguments;                 \
    }
QW_DRAWING_CALLS(QW_FORWARD)
#undef QW_FORWARD

}  // namespace host
