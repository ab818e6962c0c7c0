#include "widget/calorie_ring.hpp"

#include "style/palette.hpp"
#include "style/progress_ring.hpp"

namespace quillon {

using namespace toolkit;

View calorieRing(double progress, std::int64_t remaining, double numberSize, const char* caption,
                 double side) {
    return View(ProgressRing<View>{
                    progress, palette::calorieOrange(), 11,
                    [=]() -> View {
                        return VStack(HorizontalAlignment::center, 0,
                                      {
                                          Text(LocalizedStringKey::interpolating("", remaining, ""))
                                              .font(Font::system(numberSize, FontWeight::bold,
                                                                 FontDesign::rounded))
                                              .foregroundColor(Color::white())
                                              .minimumScaleFactor(0.6)
                                              .lineLimit(1),
                                          Text(caption)
                                              .font(Font::system(10))
                                              .foregroundColor(palette::dimText()),
                                      });
                    }})
        .frame(side, side, Alignment::center);
}

}  // namespace quillon
