#include "activity/activity_presentations.hpp"
#include "style/palette.hpp"

namespace quillon {

using namespace toolkit;

View CalorieActivityRing::body() const {
    return ZStack(Alignment::center,
                  {
                      Circle().stroke(Color::white().opacity(0.22), StrokeStyle{.lineWidth = 7}),
                      Circle()
                          .trim(0, ringFraction(state))
                          .stroke(palette::calorieOrange(),
                                  StrokeStyle{.lineWidth = 7, .lineCap = LineCap::round})
                          .rotationEffect(Angle::degrees(-90), UnitPoint::center),
                      Text(LocalizedStringKey::interpolating("", remainingCalories(state), ""))
                          .font(Font::system(17, FontWeight::bold, FontDesign::rounded))
                          .foregroundStyle(Color::white())
                          .minimumScaleFactor(0.5),
                  });
}

}  // namespace quillon
