// Fonts: a dynamic text style or a fixed-size system font, with optional weight and design.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

namespace toolkit {

enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy, black };

enum class FontDesign { standard, rounded, serif, monospaced };

// The person's text size, smallest first; text styles follow it, fixed-size fonts do not.
enum class DynamicTypeSize {
    xSmall,
    small,
    medium,
    large,
    xLarge,
    xxLarge,
    xxxLarge,
    accessibility1,
    accessibility2,
    accessibility3,
    accessibility4,
    accessibility5,
};
inline constexpr int kDynamicTypeSizeCount = 12;

std::string_view toString(TextStyle style);
std::string_view toString(FontWeight weight);
std::string_view toString(FontDesign design);  // "default" for standard
std::string_view toString(DynamicTypeSize size);

// Weight and design are kept only when given, so that "not set" stays distinguishable from
// "set to the value the style would have had anyway".
class Font {
  public:
    static constexpr Font largeTitle() { return Font(TextStyle::largeTitle); }
    static constexpr Font title() { return Font(TextStyle::title); }
    static constexpr Font title2() { return Font(TextStyle::title2); }
    static constexpr Font title3() { return Font(TextStyle::title3); }
    static constexpr Font headline() { return Font(TextStyle::headline); }
    static constexpr Font subheadline() { return Font(TextStyle::subheadline); }
    static constexpr Font body() { return Font(TextStyle::body); }
    static constexpr Font callout() { return Font(TextStyle::callout); }
    static constexpr Font footnote() { return Font(TextStyle::footnote); }
    static constexpr Font caption() { return Font(TextStyle::caption); }
    static constexpr Font caption2() { return Font(TextStyle::caption2); }
    static constexpr Font style(TextStyle style) { return Font(style); }

    static constexpr Font system(double size, std::optional<FontWeight> weight = {},
                                 std::optional<FontDesign> design = {}) {
        Font font(size);
        font.weight_ = weight;
        font.design_ = design;
        return font;
    }

    // The same font with `weight`, replacing any weight it had.
    constexpr Font weight(FontWeight weight) const {
        Font font = *this;
        font.weight_ = weight;
        return font;
    }

    // The same font with tabular (fixed-width) figures, so that changing numbers keep their width.
    constexpr Font monospacedDigit() const {
        Font font = *this;
        font.monospacedDigit_ = true;
        return font;
    }

    // Exactly one of textStyle() and size() has a value.
    constexpr std::optional<TextStyle> textStyle() const {
        if (const auto* style = std::get_if<TextStyle>(&base_)) return *style;
        return std::nullopt;
    }
    constexpr std::optional<double> size() const {
        if (const auto* size = std::get_if<double>(&base_)) return *size;
        return std::nullopt;
    }
    constexpr std::optional<FontWeight> weight() const { return weight_; }
    constexpr std::optional<FontDesign> design() const { return design_; }
    constexpr bool hasMonospacedDigits() const { return monospacedDigit_; }

    constexpr bool operator==(const Font&) const = default;

  private:
    constexpr explicit Font(std::variant<TextStyle, double> base) : base_(base) {}

    std::variant<TextStyle, double> base_;
    std::optional<FontWeight> weight_;
    std::optional<FontDesign> design_;
    bool monospacedDigit_ = false;
};

}  // namespace toolkit
