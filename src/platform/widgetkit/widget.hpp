// Widgets, their static configuration, bundles, and the form in which the host receives them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/toolkit/text.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/host_app.hpp"
#include "platform/widgetkit/timeline.hpp"

namespace widgetkit {

// ---- What the host receives: the system's types erased -------------------------------------

struct HostEntry {
    foundation::Date date;
    std::string membersJSON;            // the entry's other members, for inspection
    std::shared_ptr<const void> value;  // the entry itself, handed back to the content builder
};

struct HostTimeline {
    std::vector<HostEntry> entries;
    TimelineReloadPolicy policy;
};

struct HostStaticWidget {
    std::string kind;
    toolkit::LocalizedStringKey displayName{""};
    toolkit::LocalizedStringKey description{""};
    std::vector<WidgetFamily> families;
    std::function<HostEntry(const TimelineProviderContext&)> placeholder;
    std::function<void(const TimelineProviderContext&, const std::function<void(HostEntry)>&)>
        getSnapshot;
    std::function<void(const TimelineProviderContext&, const std::function<void(HostTimeline)>&)>
        getTimeline;
    std::function<toolkit::View(const HostEntry&)> content;
};

// Filled in by the live activity's configuration type.
struct HostActivityWidget;

using HostWidget = std::variant<HostStaticWidget, std::shared_ptr<const HostActivityWidget>>;

// ---- StaticConfiguration -------------------------------------------------------------------

template <TimelineProvider Provider>
class StaticConfiguration {
  public:
    using Entry = typename Provider::Entry;
    using Content = std::function<toolkit::View(const Entry&)>;

    StaticConfiguration(std::string kind, Provider provider, Content content)
        : kind_(std::move(kind)), provider_(std::move(provider)), content_(std::move(content)) {}

    StaticConfiguration configurationDisplayName(toolkit::LocalizedStringKey name) const {
        auto copy = *this;
        copy.displayName_ = std::move(name);
        return copy;
    }
    StaticConfiguration description(toolkit::LocalizedStringKey text) const {
        auto copy = *this;
        copy.description_ = std::move(text);
        return copy;
    }
    StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const {
        auto copy = *this;
        copy.families_ = std::move(families);
        return copy;
    }

    const std::string& kind() const { return kind_; }
    const Provider& provider() const { return provider_; }
    const Content& content() const { return content_; }
    const toolkit::LocalizedStringKey& displayName() const { return displayName_; }
    const toolkit::LocalizedStringKey& descriptionText() const { return description_; }
    const std::vector<WidgetFamily>& families() const { return families_; }

    HostStaticWidget forHost() const {
        auto erase = [](const Entry& entry) {
            foundation::KeyedEncodingContainer members;
            entry.encode(members);
            return HostEntry{entry.date, members.json(), std::make_shared<const Entry>(entry)};
        };
        HostStaticWidget w;
        w.kind = kind_;
        w.displayName = displayName_;
        w.description = description_;
        w.families = families_;
        w.placeholder = [p = provider_, erase](const TimelineProviderContext& ctx) {
            return erase(p.placeholder(ctx));
        };
        w.getSnapshot = [p = provider_, erase](const TimelineProviderContext& ctx,
                                               const std::function<void(HostEntry)>& done) {
            p.getSnapshot(ctx, [&](Entry e) { done(erase(e)); });
        };
        w.getTimeline = [p = provider_, erase](const TimelineProviderContext& ctx,
                                               const std::function<void(HostTimeline)>& done) {
            p.getTimeline(ctx, [&](Timeline<Entry> t) {
                HostTimeline out{{}, t.policy};
                for (const auto& e : t.entries) out.entries.push_back(erase(e));
                done(std::move(out));
            });
        };
        w.content = [c = content_](const HostEntry& entry) {
            return c(*std::static_pointer_cast<const Entry>(entry.value));
        };
        return w;
    }

  private:
    std::string kind_;
    Provider provider_;
    Content content_;
    toolkit::LocalizedStringKey displayName_{""};
    toolkit::LocalizedStringKey description_{""};
    std::vector<WidgetFamily> families_;
};

// ---- Bundles -------------------------------------------------------------------------------

// The builder's empty block: offers no widget.
struct EmptyWidget {};

template <class W>
struct LimitedAvailabilityWidget {
    W content;
};

// One of two alternatives, as a builder's `if` gives.
template <class First, class Second>
struct ConditionalWidget {
    std::variant<First, Second> storage;
};

template <class... W>
struct TupleWidget {
    std::tuple<W...> widgets;
};

template <class W>
concept Widget = requires(const W& w) {
    w.body().forHost();
};

inline void collectWidgets(const EmptyWidget&, std::vector<HostWidget>&) {}

template <Widget W>
void collectWidgets(const W& widget, std::vector<HostWidget>& out) {
    out.push_back(widget.body().forHost());
}

template <class W>
void collectWidgets(const LimitedAvailabilityWidget<W>& w, std::vector<HostWidget>& out) {
    collectWidgets(w.content, out);
}

template <class A, class B>
void collectWidgets(const ConditionalWidget<A, B>& w, std::vector<HostWidget>& out) {
    std::visit([&](const auto& alt) { collectWidgets(alt, out); }, w.storage);
}

template <class... W>
void collectWidgets(const TupleWidget<W...>& w, std::vector<HostWidget>& out) {
    std::apply([&](const auto&... each) { (collectWidgets(each, out), ...); }, w.widgets);
}

// Runs the extension: the host's bundle runner takes over the process and returns when the host
// lets the extension go. `widgets` evaluates the bundle's body each time the host asks; `app` is
// what the host plays of the extension's phone app.
void runWidgetBundle(const std::function<std::vector<HostWidget>()>& widgets,
                     const HostAppSide& app);

template <class Self>
struct WidgetBundle {
    // The bundle's widgets as the host receives them, evaluated now.
    static std::vector<HostWidget> hostWidgets() {
        std::vector<HostWidget> out;
        collectWidgets(Self{}.body(), out);
        return out;
    }
    static void main(const HostAppSide& app = {}) { runWidgetBundle(&hostWidgets, app); }
};

}  // namespace widgetkit
