#include "platform/host/draw/draw_options.hpp"

#include "platform/foundation/os_version.hpp"
#include "platform/host/cli/cli.hpp"

namespace host {

namespace {

using toolkit::ColorScheme;
using toolkit::DynamicTypeSize;
using toolkit::WidgetRenderingMode;

std::string dynamicTypeNames() {
    std::string list;
    for (int i = 0; i < toolkit::kDynamicTypeSizeCount; ++i)
        list += (list.empty() ? "" : ", ") +
                std::string(toolkit::toString(static_cast<DynamicTypeSize>(i)));
    return list;
}

CLI::Validator colorCheck() {
    return CLI::Validator(
        [](std::string& text) {
            return colorNamed(text) ? std::string() : text + " is not a colour #RRGGBB";
        },
        "", "colour");
}

}  // namespace

std::optional<toolkit::Color> colorNamed(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    double channels[3];
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (char c : text.substr(1 + 2 * i, 2)) {
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return std::nullopt;
            value = value * 16 + digit;
        }
        channels[i] = value / 255.0;
    }
    return toolkit::Color::sRGB(channels[0], channels[1], channels[2]);
}

std::optional<DynamicTypeSize> dynamicTypeSizeNamed(const std::string& name) {
    for (int i = 0; i < toolkit::kDynamicTypeSizeCount; ++i) {
        const auto size = static_cast<DynamicTypeSize>(i);
        if (toolkit::toString(size) == name) return size;
    }
    return std::nullopt;
}

void declareDrawOptions(CLI::App& app, DrawChoice& choice,
                        const std::vector<std::string>& formats) {
    if (!formats.empty()) {
        choice.format = formats.front();
        std::string list;
        for (const auto& f : formats) list += (list.empty() ? "" : ", ") + f;
        app.add_option("--format", choice.format,
                       "the output: " + list + " (default " + formats.front() + ")")
            ->type_name("FORMAT")
            ->check(CLI::IsMember(formats).description(""));
    }
    app.add_option("--device", choice.device,
                   "the phone class, by name or screen size in points: " + deviceNames() +
                       " (default " + defaultDevice().name + "; `devices` prints the table)")
        ->type_name("D")
        ->check(CLI::Validator(
            [](std::string& name) {
                return deviceNamed(name) ? std::string() : name + " is not one of " + deviceNames();
            },
            "", "device"));
    app.add_option("--scale", choice.scale,
                   "pixels per point of a PNG: 1, 2 or 3 (default the phone's own)")
        ->type_name("1|2|3")
        ->check(CLI::IsMember({"1", "2", "3"}).description(""));
    app.add_option("--rendering-mode", choice.renderingMode,
                   "the home screen's rendering: fullColor or accented (tinted, system 18 and "
                   "later); lock-screen accessories are always vibrant (default fullColor)")
        ->type_name("MODE")
        ->check(CLI::IsMember({"fullColor", "accented"}).description(""));
    app.add_option("--tint", choice.tint, "the accented home screen's tint, #RRGGBB")
        ->type_name("COLOR")
        ->check(colorCheck());
    app.add_option("--color-scheme", choice.colorScheme, "light or dark (default dark)")
        ->type_name("SCHEME")
        ->check(CLI::IsMember({"light", "dark"}).description(""));
    app.add_option("--dynamic-type", choice.dynamicType,
                   "the text size: " + dynamicTypeNames() + " (default large)")
        ->type_name("SIZE")
        ->check(CLI::Validator(
            [](std::string& name) {
                return dynamicTypeSizeNamed(name) ? std::string()
                                                  : name + " is not one of " + dynamicTypeNames();
            },
            "", "size"));
    app.add_option("--wallpaper", choice.wallpaper,
                   "the lock screen's wallpaper, #RRGGBB (default a dark one)")
        ->type_name("COLOR")
        ->check(colorCheck());
}

DrawOptions drawOptions(const DrawChoice& choice) {
    DrawOptions options;
    if (choice.format == "svg") options.format = ImageFormat::svg;
    if (!choice.device.empty()) options.device = deviceNamed(choice.device);
    options.scale = choice.scale.empty() ? options.device->scale : std::stod(choice.scale);
    Appearance& look = options.appearance;
    if (choice.renderingMode == "accented") {
        if (!foundation::isPlatformVersionAtLeast(18, 0, 0))
            throw UsageError(
                "--rendering-mode accented needs system 18.0 or later: the home screen is "
                "tinted only from 18.0");
        look.renderingMode = WidgetRenderingMode::accented;
    }
    if (!choice.tint.empty()) {
        if (look.renderingMode != WidgetRenderingMode::accented)
            throw UsageError(
                "--tint colours the accented home screen: give --rendering-mode "
                "accented with it");
        look.tint = *colorNamed(choice.tint);
    }
    if (choice.colorScheme == "light") look.colorScheme = ColorScheme::light;
    if (!choice.dynamicType.empty())
        look.dynamicTypeSize = *dynamicTypeSizeNamed(choice.dynamicType);
    if (!choice.wallpaper.empty()) look.wallpaper = colorNamed(choice.wallpaper);
    return options;
}

}  // namespace host
