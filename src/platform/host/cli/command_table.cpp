#include "platform/host/cli/command_table.hpp"

#include "platform/widgetkit/widget_family.hpp"

namespace host {

void declareFamily(CLI::App& app, std::string& family, const std::string& what) {
    // The platform's families: whether the widget declares one is asked of the widget itself,
    // once the bundle is evaluated at the request's system version.
    std::vector<std::string> names;
    std::string listed;
    for (const auto& f : widgetkit::WidgetFamily::all()) {
        names.push_back(f.name());
        listed += (listed.empty() ? "" : ", ") + f.name();
    }
    app.add_option("--family", family, what + "\n(" + listed + ")")
        ->type_name("F")
        ->check(CLI::IsMember(names).description(""));
}

}  // namespace host
