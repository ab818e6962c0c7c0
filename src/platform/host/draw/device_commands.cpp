// The devices command: the phone classes the host simulates, as JSON.
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/json_output.hpp"

namespace host {

namespace {

json::Value sizeOf(toolkit::Size size) {
    return json::Value{{"width", json::points(size.width)}, {"height", json::points(size.height)}};
}

json::Value deviceJSON(const Device& d) {
    json::Value out{{"name", d.name},
                    {"screen", sizeOf(d.screen)},
                    {"scale", json::number(d.scale)},
                    {"dynamicIsland", d.dynamicIsland},
                    {"alwaysOn", d.alwaysOn}};
    out["widgets"] = json::Value{{"systemSmall", sizeOf(d.small)},
                                 {"systemMedium", sizeOf(d.medium)},
                                 {"systemLarge", sizeOf(d.large)},
                                 {"accessoryCircular", sizeOf(d.circular)},
                                 {"accessoryRectangular", sizeOf(d.rectangular)}};
    json::Value activity{{"lockScreenWidth", json::points(d.activityWidth)}};
    if (d.dynamicIsland) {
        activity["compactIslandWidth"] = json::points(d.compactIslandWidth);
        activity["compactSlotWidth"] = json::points(d.compactSlotWidth);
        activity["expandedWidth"] = json::points(d.activityWidth);
    }
    out["liveActivity"] = std::move(activity);
    out["standBy"] = sizeOf(standBySize(d));
    return out;
}

}  // namespace

Command devicesCommand() {
    Command c;
    c.path = "devices";
    c.summary = "the phone classes the host simulates";
    c.description =
        "Prints the table of phone classes: screen size in points, scale, widget sizes by "
        "family, whether the phone has a Dynamic Island and an always-on display, the live "
        "activity's sizes and the size StandBy shows a small widget at. --device "
        "takes a class's name or its screen size (393x852).";
    c.footer =
        "Output: {\"default\":NAME,\"devices\":[{\"name\":..,\"screen\":{..},\"scale\":..,"
        "\"dynamicIsland\":..,\"alwaysOn\":..,\"widgets\":{..},\"liveActivity\":{..},"
        "\"standBy\":{..}}]}\n";
    c.declare = [](CLI::App&) {};
    c.run = [](const Invocation& r) {
        json::Value list = json::Value::array();
        for (const auto& d : devices()) list.push_back(deviceJSON(d));
        json::print(r.out,
                    json::Value{{"default", defaultDevice().name}, {"devices", std::move(list)}});
        return 0;
    };
    return c;
}

}  // namespace host
