#include "platform/host/draw_options.hpp"

namespace host {

void declareDrawOptions(CLI::App& app, DrawChoice& choice,
                        const std::vector<std::string>& formats) {
    choice.format = formats.front();
    std::string list;
    for (const auto& f : formats) list += (list.empty() ? "" : ", ") + f;
    app.add_option("--format", choice.format,
                   "the output: " + list + " (default " + formats.front() + ")")
        ->type_name("FORMAT")
        ->check(CLI::IsMember(formats).description(""));
    app.add_option("--device", choice.device,
                   "the phone class: " + deviceNames() + " (default " + defaultDevice().name + ")")
        ->type_name("D")
        ->check(CLI::Validator(
            [](std::string& name) {
                return deviceNamed(name) ? std::string() : name + " is not one of " + deviceNames();
            },
            "", "device"));
    app.add_option("--scale", choice.scale, "pixels per point of a PNG: 1, 2 or 3 (default 3)")
        ->type_name("1|2|3")
        ->check(CLI::IsMember({"1", "2", "3"}).description(""));
}

DrawOptions drawOptions(const DrawChoice& choice) {
    DrawOptions options;
    if (choice.format == "svg") options.format = ImageFormat::svg;
    if (!choice.device.empty()) options.device = deviceNamed(choice.device);
    if (!choice.scale.empty()) options.scale = std::stod(choice.scale);
    return options;
}

}  // namespace host
