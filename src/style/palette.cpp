#include "style/palette.hpp"

namespace quillon::palette {

using toolkit::Color;

const Color& calorieOrange() {
    static const Color c = Color::sRGB(1.0, 0.5, 0.15, 1);
    return c;
}
const Color& proteinBlue() {
    static const Color c = Color::sRGB(0.2, 0.62, 0.86, 1);
    return c;
}
const Color& fatYellow() {
    static const Color c = Color::sRGB(0.9, 0.78, 0.2, 1);
    return c;
}
const Color& carbGreen() {
    static const Color c = Color::sRGB(0.2, 0.72, 0.55, 1);
    return c;
}
const Color& widgetBackground() {
    static const Color c = Color::sRGB(0.07, 0.07, 0.09, 1);
    return c;
}
const Color& dimText() {
    static const Color c = Color::white().opacity(0.55);
    return c;
}
const Color& trackColor() {
    static const Color c = Color::white().opacity(0.12);
    return c;
}

}  // namespace quillon::palette
