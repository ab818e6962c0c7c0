// A process that draws one line of text at 1x through the toolkit and nothing else: the
// drawing libraries loaded, the font configuration read from its cache, the font map made,
// one text shaped, measured and drawn. What a picture costs beyond this is the picture's own.
#include <cstdlib>

#include "platform/toolkit/render.hpp"
#include "platform/toolkit/view.hpp"

int main() {
    using namespace toolkit;
    const View line = Text::verbatim("750 ккал")
                          .font(Font::system(24, FontWeight::bold, FontDesign::rounded))
                          .foregroundColor(Color::white());
    const RenderResult result = render(line, RenderRequest{.canvas = {120, 40}, .scale = 1});
    return result.image.width == 120 ? EXIT_SUCCESS : EXIT_FAILURE;
}
