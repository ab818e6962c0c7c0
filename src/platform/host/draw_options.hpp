// The drawing options that every drawing command declares: output format, phone class, scale.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "platform/host/screens.hpp"

namespace host {

struct DrawChoice {
    std::string format;
    std::string device;
    std::string scale;
};

// Declares --format (one of `formats`, default the first), --device and --scale on `app`.
void declareDrawOptions(CLI::App& app, DrawChoice& choice, const std::vector<std::string>& formats);

// The options chosen; --format tree draws nothing and keeps the defaults.
DrawOptions drawOptions(const DrawChoice& choice);

}  // namespace host
