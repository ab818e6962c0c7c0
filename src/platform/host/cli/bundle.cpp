#include "platform/host/cli/bundle.hpp"

#include <algorithm>

#include "platform/foundation/os_version.hpp"
#include "platform/host/cli/cli.hpp"

namespace host {

using widgetkit::HostActivityWidget;
using widgetkit::HostStaticWidget;

const HostStaticWidget& staticWidget(const std::vector<widgetkit::HostWidget>& all,
                                     const std::optional<std::string>& kind) {
    for (const auto& w : all)
        if (const auto* s = std::get_if<HostStaticWidget>(&w))
            if (!kind || s->kind == *kind) return *s;
    throw UsageError(kind ? "the bundle has no widget of kind " + *kind
                          : "the bundle has no static widget");
}

const HostActivityWidget* findActivityWidget(const std::vector<widgetkit::HostWidget>& all) {
    for (const auto& w : all)
        if (const auto* a = std::get_if<std::shared_ptr<const HostActivityWidget>>(&w))
            return a->get();
    return nullptr;
}

const HostActivityWidget& activityWidget(const std::vector<widgetkit::HostWidget>& all) {
    const auto* widget = findActivityWidget(all);
    if (!widget)
        throw InputError("the bundle offers no live activity on system version " +
                         foundation::runningVersion().text());
    return *widget;
}

widgetkit::WidgetFamily declaredFamily(const HostStaticWidget& widget, const std::string& name) {
    const auto found = std::find_if(widget.families.begin(), widget.families.end(),
                                    [&](const auto& f) { return f.name() == name; });
    if (found != widget.families.end()) return *found;
    std::string names;
    for (const auto& f : widget.families) names += (names.empty() ? "" : ", ") + f.name();
    throw UsageError("the widget offers no family " + name + " (" + names + ")");
}

namespace {

void completedOnce(int calls, const std::string& where) {
    if (calls != 1)
        throw InputError("the provider completed " + std::to_string(calls) + " times" + where);
}

}  // namespace

widgetkit::HostEntry requestSnapshot(const HostStaticWidget& widget,
                                     const widgetkit::TimelineProviderContext& context,
                                     const std::string& where) {
    int calls = 0;
    std::optional<widgetkit::HostEntry> got;
    widget.getSnapshot(context, [&](widgetkit::HostEntry e) {
        ++calls;
        got = std::move(e);
    });
    completedOnce(calls, where);
    return std::move(*got);
}

widgetkit::HostTimeline requestTimeline(const HostStaticWidget& widget,
                                        const widgetkit::TimelineProviderContext& context,
                                        const std::string& where) {
    int calls = 0;
    std::optional<widgetkit::HostTimeline> got;
    widget.getTimeline(context, [&](widgetkit::HostTimeline t) {
        ++calls;
        got = std::move(t);
    });
    completedOnce(calls, where);
    return std::move(*got);
}

const widgetkit::HostEntry& firstEntry(const widgetkit::HostTimeline& timeline,
                                       const std::string& where) {
    if (timeline.entries.empty()) throw InputError("the widget gave no timeline entry" + where);
    return timeline.entries.front();
}

}  // namespace host
