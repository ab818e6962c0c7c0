#include "platform/widgetkit/activity_push.hpp"

#include <gtest/gtest.h>

#include <string>

#include "activity/calorie_live_activity_widget.hpp"
#include "support/test_support.hpp"

namespace quillon {
namespace {

using foundation::DecodingError;
using State = CalorieActivityAttributes::ContentState;
using widgetkit::ActivityPushEvent;

const widgetkit::HostActivityWidget& activity() {
    static const widgetkit::HostWidget widget = CalorieLiveActivityWidget{}.body().forHost();
    return *std::get<std::shared_ptr<const widgetkit::HostActivityWidget>>(widget);
}

foundation::Result<widgetkit::HostActivityDelivery> deliver(const std::string& bytes) {
    return widgetkit::readActivityDelivery(activity(), bytes);
}

const State& stateOf(const widgetkit::HostActivityDelivery& d) {
    return *std::static_pointer_cast<const State>(d.state.value);
}

const std::string kContent = R"({"eaten":1200,"target":2000,"protein":80,"fat":45,"carbs":130})";

std::string aps(const std::string& members) {
    return R"({"aps":{)" + members + "}}";
}

TEST(ActivityDeliveryTest, BareStatesAndEachEventCarryTheirContentState) {
    struct Case {
        std::string bytes;
        std::optional<ActivityPushEvent> event;
        std::optional<std::string> day;
    };
    const Case cases[] = {
        {kContent, std::nullopt, std::nullopt},
        {aps(R"("timestamp":1797066000,"event":"update","content-state":)" + kContent),
         ActivityPushEvent::update, std::nullopt},
        {aps(R"("event":"end","dismissal-date":1797112800,"timestamp":1797066000,"content-state":)" +
             kContent),
         ActivityPushEvent::end, std::nullopt},
        {aps(R"("timestamp":1797066000,"event":"start","attributes-type":"CalorieActivityAttributes",)"
             R"("attributes":{"day":"2026-12-12"},"alert":{"title":"Калории"},"content-state":)" +
             kContent),
         ActivityPushEvent::start, "2026-12-12"},
        // Attributes on an update belong to no one and are not read.
        {aps(R"("timestamp":1,"event":"update","attributes-type":"Other","attributes":7,"content-state":)" +
             kContent),
         ActivityPushEvent::update, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto d = deliver(c.bytes);
        ASSERT_TRUE(d.ok()) << d.error().description();
        EXPECT_EQ(d->event, c.event);
        EXPECT_EQ(stateOf(*d), (State{1200, 2000, 80, 45, 130}));
        ASSERT_EQ(d->attributes.has_value(), c.day.has_value());
        if (c.day) {
            EXPECT_EQ(
                std::static_pointer_cast<const CalorieActivityAttributes>(d->attributes->value)
                    ->day,
                *c.day);
        }
    }
}

TEST(ActivityDeliveryTest, FailuresNameTheMemberAsTheDecoderDoes) {
    const std::string noCarbs = R"({"eaten":1200,"target":2000,"protein":80,"fat":45})";
    const std::string start = R"("timestamp":1,"event":"start",)";
    struct Case {
        std::string bytes;
        DecodingError::Kind kind;
        std::string key;
    };
    const Case cases[] = {
        {noCarbs, DecodingError::Kind::keyNotFound, "carbs"},
        {aps(R"("timestamp":1,"event":"update","content-state":)" + noCarbs),
         DecodingError::Kind::keyNotFound, "carbs"},
        {aps(R"("timestamp":1,"event":"end","content-state":{"eaten":1,"target":1,"protein":1,"fat":null,"carbs":1})"),
         DecodingError::Kind::valueNotFound, "fat"},
        {aps(R"("timestamp":1,"event":"update","content-state":{"Eaten":1,"target":1,"protein":1,"fat":1,"carbs":1})"),
         DecodingError::Kind::keyNotFound, "eaten"},
        {aps(R"("event":"update","content-state":)" + kContent), DecodingError::Kind::keyNotFound,
         "timestamp"},
        {aps(R"("timestamp":"now","event":"update","content-state":)" + kContent),
         DecodingError::Kind::typeMismatch, "timestamp"},
        {aps(R"("timestamp":1,"content-state":)" + kContent), DecodingError::Kind::keyNotFound,
         "event"},
        {aps(R"("timestamp":1,"event":"pause","content-state":)" + kContent),
         DecodingError::Kind::dataCorrupted, "event"},
        {aps(R"("timestamp":1,"event":"Update","content-state":)" + kContent),
         DecodingError::Kind::dataCorrupted, "event"},
        {aps(R"("timestamp":1,"event":"update")"), DecodingError::Kind::keyNotFound,
         "content-state"},
        {aps(R"("timestamp":1,"event":"update","content-state":[1])"),
         DecodingError::Kind::typeMismatch, "content-state"},
        {aps(start + R"("attributes":{"day":"d"},"content-state":)" + kContent),
         DecodingError::Kind::keyNotFound, "attributes-type"},
        {aps(start + R"("attributes-type":"CalorieActivityAttributes","content-state":)" +
             kContent),
         DecodingError::Kind::keyNotFound, "attributes"},
        {aps(start +
             R"("attributes-type":"CalorieActivityAttributes","attributes":{},"content-state":)" +
             kContent),
         DecodingError::Kind::keyNotFound, "day"},
        // A start for another type of activity is refused before its state is looked at.
        {aps(start +
             R"("attributes-type":"WorkoutAttributes","attributes":{"day":"d"},"content-state":{})"),
         DecodingError::Kind::dataCorrupted, "attributes-type"},
        {R"({"aps":null})", DecodingError::Kind::valueNotFound, "aps"},
        {R"({"aps":"update"})", DecodingError::Kind::typeMismatch, "aps"},
        {"[]", DecodingError::Kind::typeMismatch, ""},
        {R"({"eaten":1)", DecodingError::Kind::dataCorrupted, ""},
        {"", DecodingError::Kind::dataCorrupted, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        auto d = deliver(c.bytes);
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.error().kind, c.kind) << d.error().description();
        EXPECT_EQ(d.error().key, c.key);
    }
}

TEST(ActivityDeliveryTest, TheExamplesDecodeToTheirStates) {
    struct Case {
        const char* file;
        std::optional<ActivityPushEvent> event;
        State state;
    };
    const Case cases[] = {
        {"state.json", std::nullopt, {1200, 2000, 80, 45, 130}},
        {"start-payload.json", ActivityPushEvent::start, {0, 2000, 0, 0, 0}},
        {"update-payload.json", ActivityPushEvent::update, {1200, 2000, 80, 45, 130}},
        {"end-payload.json", ActivityPushEvent::end, {2500, 2000, 140, 80, 260}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto d = deliver(
            testing_support::readFile(std::string(QW_SOURCE_DIR) + "/examples/activity/" + c.file));
        ASSERT_TRUE(d.ok()) << d.error().description();
        EXPECT_EQ(d->event, c.event);
        EXPECT_EQ(stateOf(*d), c.state);
    }
}

}  // namespace
}  // namespace quillon
