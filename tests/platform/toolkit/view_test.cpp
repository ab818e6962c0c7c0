#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/tree_json.hpp"
#include "platform/toolkit/view.hpp"

namespace toolkit {
namespace {

struct PercentText {
    static constexpr std::string_view viewName = "PercentText";
    int percent = 0;
    View body() const { return Text(LocalizedStringKey::interpolating(percent, "%")); }
};

template <class Content>
struct Card {
    static constexpr std::string_view viewName = "Card";
    Content content;
    View body() const { return View(content).padding(8); }
};

static_assert(ViewDefinition<PercentText>);
static_assert(ViewDefinition<Card<PercentText>>);
static_assert(!ViewDefinition<View>);

const FrameModifier& frameOf(const View& view) {
    return std::get<FrameModifier>(view.as<ModifiedNode>()->modifier);
}

TEST(ViewModifierTest, LastAppliedIsOutermost) {
    View view = Circle().fill(Color::black()).frame(58, 58).frame(48, 48);

    ASSERT_NE(view.as<ModifiedNode>(), nullptr);
    EXPECT_EQ(frameOf(view).width, 48);
    const View& inner = view.as<ModifiedNode>()->content;
    ASSERT_NE(inner.as<ModifiedNode>(), nullptr);
    EXPECT_EQ(frameOf(inner).width, 58);
    EXPECT_NE(inner.as<ModifiedNode>()->content.as<ShapeNode>(), nullptr);
}

TEST(ViewModifierTest, PaddingAroundFrameDiffersFromFrameAroundPadding) {
    View base = Text("ккал");
    View paddedFrame = base.frame(40, 20).padding(4);
    View framedPadding = base.padding(4).frame(40, 20);

    EXPECT_NE(paddedFrame, framedPadding);
    EXPECT_TRUE(std::holds_alternative<PaddingModifier>(paddedFrame.as<ModifiedNode>()->modifier));
    EXPECT_TRUE(std::holds_alternative<FrameModifier>(framedPadding.as<ModifiedNode>()->modifier));
}

TEST(ViewModifierTest, ModifyingLeavesTheOriginalUntouched) {
    View base = Text("ккал");
    std::string before = toJson(base);
    View modified = base.font(Font::caption()).padding(2);
    EXPECT_EQ(toJson(base), before);
    EXPECT_EQ(modified.as<ModifiedNode>()->content.as<ModifiedNode>()->content, base);
}

TEST(ViewModifierTest, PaddingOnSomeEdgesLeavesOthersAtZero) {
    View view = EmptyView().padding(EdgeSet::horizontal, 6);
    const auto& padding = std::get<PaddingModifier>(view.as<ModifiedNode>()->modifier);
    EXPECT_EQ(padding.edges, EdgeSet::horizontal);
    EXPECT_EQ(padding.insets, (EdgeInsets{0, 6, 0, 6}));
}

TEST(ViewEqualityTest, StructuralComparison) {
    auto ring = [](double to, LineCap cap) {
        return Circle().trim(0, to).stroke(ShapeStyle::secondary(),
                                           StrokeStyle{.lineWidth = 6, .lineCap = cap});
    };
    auto doubled = [](Size size) { return View(Spacer()).frame(size.width * 2, size.height); };
    auto wideOnly = [](Size size) {
        return size.width > 10 * size.height ? View(Text("wide")) : View(Text("narrow"));
    };
    struct Case {
        const char* name;
        View a;
        View b;
        bool equal;
    };
    const Case cases[] = {
        {"default view is the empty view", View(), EmptyView(), true},
        {"same text", Text("Белки"), Text("Белки"), true},
        {"key and verbatim text", Text("Белки"), Text::verbatim("Белки"), false},
        {"same frame", Text("a").frame(10, 20), Text("a").frame(10, 20), true},
        {"frame width", Text("a").frame(10, 20), Text("a").frame(11, 20), false},
        {"frame alignment", Text("a").frame(10, 20), Text("a").frame(10, 20, Alignment::leading),
         false},
        {"unset height and zero height", Text("a").frame(10, std::nullopt), Text("a").frame(10, 0),
         false},
        {"default spacing and zero spacing",
         VStack(HorizontalAlignment::center, std::nullopt, {Text("a")}),
         VStack(HorizontalAlignment::center, 0, {Text("a")}), false},
        {"children order", HStack({Text("a"), Text("b")}), HStack({Text("b"), Text("a")}), false},
        {"same stroked trim", ring(0.25, LineCap::round), ring(0.25, LineCap::round), true},
        {"trim amount", ring(0.25, LineCap::round), ring(0.5, LineCap::round), false},
        {"line cap", ring(0.25, LineCap::round), ring(0.25, LineCap::butt), false},
        {"one trim or two", Circle().trim(0, 0.5).trim(0, 0.5), Circle().trim(0, 0.25), false},
        {"bare shape and explicit fill", Circle(), Circle().fill(ShapeStyle::primary()), false},
        {"colour opacity", Text("a").foregroundColor(Color::white().opacity(0.5)),
         Text("a").foregroundColor(Color::white().opacity(0.55)), false},
        {"font weight unset and regular", Text("a").font(Font::system(12)),
         Text("a").font(Font::system(12, FontWeight::regular)), false},
        {"geometry readers with the same output", GeometryReader(doubled),
         GeometryReader([](Size s) { return View(Spacer()).frame(s.width + s.width, s.height); }),
         true},
        {"geometry readers with different output", GeometryReader(doubled),
         GeometryReader([](Size s) { return View(Spacer()).frame(s.width, s.height); }), false},
        {"geometry readers differing only for a lopsided size", GeometryReader(wideOnly),
         GeometryReader([](Size) { return View(Text("narrow")); }), false},
        {"same custom view", PercentText{42}, PercentText{42}, true},
        {"custom view field", PercentText{42}, PercentText{43}, false},
        {"custom view and its body", PercentText{42}, PercentText{42}.body(), false},
        {"conditional branch", ConditionalContent::first(Text("a")),
         ConditionalContent::second(Text("a")), false},
        {"type-erased and plain", AnyView(Text("a")), Text("a"), false},
        {"gauge labels", Gauge(0.5, 0, 1, Text("a"), Text("b")),
         Gauge(0.5, 0, 1, Text("a"), Text("b"), Text("c")), false},
        {"host modifiers", Text("a").activityBackgroundTint(Color::black()),
         Text("a").activityBackgroundTint(std::nullopt), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(CustomViewTest, RecordsNameAndBodyIncludingGenericViews) {
    View card = Card<PercentText>{PercentText{42}};

    const CustomNode* node = card.as<CustomNode>();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->name, "Card");
    const View& inner = node->body.as<ModifiedNode>()->content;
    ASSERT_NE(inner.as<CustomNode>(), nullptr);
    EXPECT_EQ(inner.as<CustomNode>()->name, "PercentText");
    EXPECT_EQ(inner.as<CustomNode>()->body, Text(LocalizedStringKey::interpolating(42, "%")));
}

TEST(GeometryReaderTest, BuilderReceivesTheGivenSize) {
    GeometryReader reader([](Size size) { return View(Spacer()).frame(size.width / 2, 7); });
    const auto* node = reader.as<GeometryReaderNode>();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->contentFor({320, 40}), View(Spacer()).frame(160, 7));

    EXPECT_EQ(GeometryReader(nullptr).as<GeometryReaderNode>()->contentFor({1, 1}), EmptyView());
}

}  // namespace
}  // namespace toolkit
