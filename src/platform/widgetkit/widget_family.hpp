// WidgetFamily: the sizes in which the host renders widgets.
#pragma once

#include <string>
#include <vector>

namespace widgetkit {

// A family is known by its name; the host may render in a family a widget does not declare.
class WidgetFamily {
  public:
    static WidgetFamily systemSmall() { return WidgetFamily("systemSmall"); }
    static WidgetFamily systemMedium() { return WidgetFamily("systemMedium"); }
    static WidgetFamily systemLarge() { return WidgetFamily("systemLarge"); }
    static WidgetFamily systemExtraLarge() { return WidgetFamily("systemExtraLarge"); }
    static WidgetFamily accessoryCircular() { return WidgetFamily("accessoryCircular"); }
    static WidgetFamily accessoryRectangular() { return WidgetFamily("accessoryRectangular"); }
    static WidgetFamily accessoryInline() { return WidgetFamily("accessoryInline"); }
    static WidgetFamily named(std::string name) { return WidgetFamily(std::move(name)); }
    // Every family the host knows, home screen first.
    static std::vector<WidgetFamily> all() {
        return {systemSmall(),       systemMedium(),         systemLarge(),    systemExtraLarge(),
                accessoryCircular(), accessoryRectangular(), accessoryInline()};
    }

    const std::string& name() const { return name_; }
    bool operator==(const WidgetFamily&) const = default;

  private:
    explicit WidgetFamily(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

}  // namespace widgetkit
