// Live activities: the context the builders receive, the Dynamic Island, ActivityConfiguration,
// and HostActivityWidget, the form in which the host receives an activity's widget.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/json.hpp"
#include "platform/toolkit/names.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/widget.hpp"

namespace widgetkit {

// The activity-attributes role: a keyed record naming its type, with a nested ContentState that
// is keyed, comparable and hashable. Default construction stands for "no attributes given".
template <class A>
concept ActivityAttributes = std::default_initializable<A> &&
    requires(const A& attributes, const typename A::ContentState& state,
             const foundation::KeyedDecodingContainer& in,
             foundation::KeyedEncodingContainer& out) {
    { A::typeName } -> std::convertible_to<std::string_view>;
    { A::decode(in) } -> std::same_as<foundation::Result<A>>;
    attributes.encode(out);
    { A::ContentState::decode(in) } -> std::same_as<foundation::Result<typename A::ContentState>>;
    state.encode(out);
    { state == state } -> std::convertible_to<bool>;
    { std::hash<typename A::ContentState>{}(state) } -> std::convertible_to<std::size_t>;
};

// What the host hands a builder for one delivered state.
template <ActivityAttributes A>
struct ActivityViewContext {
    A attributes;
    typename A::ContentState state;
};

// ---- Dynamic Island ------------------------------------------------------------------------

enum class DynamicIslandExpandedRegionPosition { leading, trailing, center, bottom };

std::string_view toString(DynamicIslandExpandedRegionPosition position);

}  // namespace widgetkit

// As the island's trees name the regions.
template <>
struct toolkit::Names<widgetkit::DynamicIslandExpandedRegionPosition> {
    using enum widgetkit::DynamicIslandExpandedRegionPosition;
    static constexpr auto all =
        std::to_array<Named<widgetkit::DynamicIslandExpandedRegionPosition>>({
            {leading, "leading"},
            {trailing, "trailing"},
            {center, "center"},
            {bottom, "bottom"},
        });
};

namespace widgetkit {

struct DynamicIslandExpandedRegion {
    DynamicIslandExpandedRegionPosition position;
    double priority = 0;  // the higher one is laid out first when regions compete for width
    toolkit::View content;

    bool operator==(const DynamicIslandExpandedRegion&) const = default;
};

// The island's forms, each built only when the host shows it.
class DynamicIsland {
  public:
    using ExpandedBuilder = std::function<std::vector<DynamicIslandExpandedRegion>()>;
    using ViewBuilder = std::function<toolkit::View()>;

    DynamicIsland(ExpandedBuilder expanded, ViewBuilder compactLeading, ViewBuilder compactTrailing,
                  ViewBuilder minimal)
        : expanded_(std::move(expanded)),
          compactLeading_(std::move(compactLeading)),
          compactTrailing_(std::move(compactTrailing)),
          minimal_(std::move(minimal)) {}

    std::vector<DynamicIslandExpandedRegion> expanded() const { return expanded_(); }
    toolkit::View compactLeading() const { return compactLeading_(); }
    toolkit::View compactTrailing() const { return compactTrailing_(); }
    toolkit::View minimal() const { return minimal_(); }

  private:
    ExpandedBuilder expanded_;
    ViewBuilder compactLeading_;
    ViewBuilder compactTrailing_;
    ViewBuilder minimal_;
};

// ---- What the host receives: the attributes type erased ------------------------------------

// A decoded record kept for the builders, with its encoded form for inspection.
struct HostActivityValue {
    std::shared_ptr<const void> value;
    std::string json;
};

// Both values must come from the same widget's decoders.
struct HostActivityContext {
    HostActivityValue attributes;
    HostActivityValue state;
};

struct HostActivityWidget {
    std::string attributesType;
    std::function<foundation::Result<HostActivityValue>(const foundation::KeyedDecodingContainer&)>
        decodeAttributes;
    std::function<foundation::Result<HostActivityValue>(const foundation::KeyedDecodingContainer&)>
        decodeState;
    // Attributes for a host that was given none.
    std::function<HostActivityValue()> defaultAttributes;
    std::function<toolkit::View(const HostActivityContext&)> content;  // the lock screen
    std::function<DynamicIsland(const HostActivityContext&)> dynamicIsland;
};

template <class T>
HostActivityValue eraseActivityValue(T value) {
    foundation::KeyedEncodingContainer members;
    value.encode(members);
    return HostActivityValue{std::make_shared<const T>(std::move(value)), members.json()};
}

// ---- ActivityConfiguration -----------------------------------------------------------------

template <ActivityAttributes A>
class ActivityConfiguration {
  public:
    using Context = ActivityViewContext<A>;
    using Content = std::function<toolkit::View(const Context&)>;
    using IslandBuilder = std::function<DynamicIsland(const Context&)>;

    ActivityConfiguration(Content content, IslandBuilder dynamicIsland)
        : content_(std::move(content)), dynamicIsland_(std::move(dynamicIsland)) {}

    const Content& content() const { return content_; }
    const IslandBuilder& dynamicIsland() const { return dynamicIsland_; }

    HostWidget forHost() const {
        using State = typename A::ContentState;
        auto w = std::make_shared<HostActivityWidget>();
        w->attributesType = std::string(A::typeName);
        w->decodeAttributes = [](const foundation::KeyedDecodingContainer& c)
            -> foundation::Result<HostActivityValue> {
            auto decoded = A::decode(c);
            if (!decoded) return decoded.error();
            return eraseActivityValue(std::move(decoded).value());
        };
        w->decodeState = [](const foundation::KeyedDecodingContainer& c)
            -> foundation::Result<HostActivityValue> {
            auto decoded = State::decode(c);
            if (!decoded) return decoded.error();
            return eraseActivityValue(std::move(decoded).value());
        };
        w->defaultAttributes = [] { return eraseActivityValue(A{}); };
        auto typed = [](const HostActivityContext& ctx) {
            return Context{*std::static_pointer_cast<const A>(ctx.attributes.value),
                           *std::static_pointer_cast<const State>(ctx.state.value)};
        };
        w->content = [c = content_, typed](const HostActivityContext& ctx) {
            return c(typed(ctx));
        };
        w->dynamicIsland = [d = dynamicIsland_, typed](const HostActivityContext& ctx) {
            return d(typed(ctx));
        };
        return std::shared_ptr<const HostActivityWidget>(std::move(w));
    }

  private:
    Content content_;
    IslandBuilder dynamicIsland_;
};

}  // namespace widgetkit
