#include "widget/components/macro_bar.hpp"

#include <algorithm>

#include "style/palette.hpp"

namespace quillon {

using namespace toolkit;

double MacroBar::fillWidth(double width) const {
    if (goal < 1) return 0;
    // No lower bound: negative grams give a negative width, which layout draws as no fill.
    return width * std::min(static_cast<double>(consumed) / static_cast<double>(goal), 1.0);
}

View MacroBar::body() const {
    const MacroBar bar = *this;
    return VStack(
        HorizontalAlignment::leading, 4,
        {
            HStack(VerticalAlignment::center, std::nullopt,
                   {
                       Text::verbatim(title)
                           .font(Font::caption2())
                           .foregroundColor(palette::dimText()),
                       Spacer(),
                       Text(LocalizedStringKey::interpolating("", consumed, " / ", goal, " г"))
                           .font(Font::caption2().weight(FontWeight::semibold))
                           .foregroundColor(Color::white()),
                   }),
            GeometryReader([bar](Size size) -> View {
                return ZStack(
                    Alignment::leading,
                    {
                        Capsule(RoundedCornerStyle::continuous).fill(palette::trackColor()),
                        Capsule(RoundedCornerStyle::continuous)
                            .fill(bar.color)
                            .frame(bar.fillWidth(size.width), std::nullopt),
                    });
            }).frame(std::nullopt, 6),
        });
}

}  // namespace quillon
