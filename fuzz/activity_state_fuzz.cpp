// Feeds arbitrary bytes to the live activity's state decoder and to the host's reading of a
// delivery (bare state or push payload); whatever decodes must round-trip and render.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "activity/calorie_live_activity_widget.hpp"
#include "platform/host/draw/presentations.hpp"
#include "platform/toolkit/tree_json.hpp"
#include "platform/widgetkit/activity_push.hpp"

namespace {

using State = quillon::CalorieActivityAttributes::ContentState;

const widgetkit::HostActivityWidget& activity() {
    static const widgetkit::HostWidget widget =
        quillon::CalorieLiveActivityWidget{}.body().forHost();
    return *std::get<std::shared_ptr<const widgetkit::HostActivityWidget>>(widget);
}

void checkState(const State& state) {
    auto again = foundation::JSONDecoder().decode<State>(foundation::JSONEncoder().encode(state));
    if (!again || !(*again == state) || std::hash<State>{}(*again) != std::hash<State>{}(state))
        std::abort();
    if (quillon::remainingCalories(state) < 0 || !(quillon::ringFraction(state) <= 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto state = foundation::JSONDecoder().decode<State>(bytes)) checkState(*state);

    auto delivery = widgetkit::readActivityDelivery(activity(), bytes);
    if (!delivery) return 0;
    checkState(*std::static_pointer_cast<const State>(delivery->state.value));
    const widgetkit::HostActivityContext context{
        delivery->attributes ? *delivery->attributes : activity().defaultAttributes(),
        delivery->state};
    for (auto which : {host::ActivityPresentation::lockScreen, host::ActivityPresentation::expanded,
                       host::ActivityPresentation::compactTrailing}) {
        if (host::activityTreeJSON(host::activityPresentationContent(activity(), context, which))
                .empty())
            std::abort();
    }
    return 0;
}
