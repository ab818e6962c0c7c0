// The drawing options that every drawing command declares: output format, phone class, scale,
// and how the phone is set up (rendering mode, tint, colour scheme, text size, wallpaper).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/draw/screens.hpp"

namespace host {

struct DrawChoice {
    std::string format;
    std::string device;
    std::string scale;
    std::string renderingMode;
    std::string tint;
    std::string colorScheme;
    std::string dynamicType;
    std::string wallpaper;
};

// Declares --format (one of `formats`, default the first; none when empty), --device, --scale,
// --rendering-mode,
// --tint, --color-scheme, --dynamic-type and --wallpaper on `app`.
void declareDrawOptions(CLI::App& app, DrawChoice& choice, const std::vector<std::string>& formats);

// The options chosen; --format tree draws nothing and keeps the defaults. The accented mode is
// the tinted home screen of system 18 and later: below it, a UsageError says so.
DrawOptions drawOptions(const DrawChoice& choice);

// "#RRGGBB" as a colour; none for anything else.
std::optional<toolkit::Color> colorNamed(const std::string& text);
// A text size by its name ("xSmall" ... "accessibility5"); none for anything else.
std::optional<toolkit::DynamicTypeSize> dynamicTypeSizeNamed(const std::string& name);

}  // namespace host
