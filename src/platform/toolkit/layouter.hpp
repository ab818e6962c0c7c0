// The layout pass over one tree, private to the toolkit: one placement per node kind, recording
// placed elements as it goes; its parts are defined in the layout_*.cpp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/toolkit/axis.hpp"
#include "platform/toolkit/layout.hpp"
#include "platform/toolkit/measure_cache.hpp"

namespace toolkit::detail {

struct Context {
    Environment environment;
    std::optional<Axis> stackAxis;  // of the stack this view is a direct child of
    int depth = 0;
    // Names `environment` by the path of modifiers that made it, for the measurement cache.
    std::uint64_t environmentKey = 0;
};

class Layouter {
  public:
    explicit Layouter(LayoutResult* out) : out_(out) {}

    // Lays `view` out with its top-left corner at (0, 0). Recording only when `record`: probes
    // of a child's flexibility leave no trace.
    Size place(const View& view, ProposedSize proposal, const Context& context, bool record,
               bool cached = true);

    // One per node kind; place() reaches each through an exhaustive visit.
    Size node(const EmptyNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const VStackNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const HStackNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ZStackNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const SpacerNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const TextNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ImageNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const LabelNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const GaugeNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ShapeNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const GeometryReaderNode& node, ProposedSize proposal, const Context& context,
              bool record);
    Size node(const AnyViewNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ConditionalNode& node, ProposedSize proposal, const Context& context,
              bool record);
    Size node(const CustomNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ModifiedNode& node, ProposedSize proposal, const Context& context, bool record);
    Size node(const ProgressViewNode& node, ProposedSize proposal, const Context& context,
              bool record);

    // The modifiers that size, place or draw their content.
    Size frame(const FrameModifier& modifier, const View& content, ProposedSize proposal,
               const Context& context, bool record);
    Size flexibleFrame(const FlexibleFrame& modifier, const View& content, ProposedSize proposal,
                       const Context& context, bool record);
    Size padding(const PaddingModifier& modifier, const View& content, ProposedSize proposal,
                 const Context& context, bool record);
    Size rotation(const RotationEffectModifier& modifier, const View& content,
                  ProposedSize proposal, const Context& context, bool record);
    Size background(const BackgroundModifier& modifier, const View& content, ProposedSize proposal,
                    const Context& context, bool record);
    // background(view) (`behind`) and overlay(): `layer` at the content's size.
    Size layered(const View& layer, Alignment alignment, bool behind, const View& content,
                 ProposedSize proposal, const Context& context, bool record);
    Size fixedSize(const FixedSizeModifier& modifier, const View& content, ProposedSize proposal,
                   const Context& context, bool record);
    Size opacity(const OpacityModifier& modifier, const View& content, ProposedSize proposal,
                 const Context& context, bool record);
    Size aspectRatio(const AspectRatioModifier& modifier, const View& content,
                     ProposedSize proposal, const Context& context, bool record);
    // An environment or host modifier: the content in the environment it makes.
    Size inEnvironment(const ModifiedNode& node, ProposedSize proposal, const Context& context,
                       bool record);
    // The host paints these; the outermost one found is the one in effect.
    void hostStyle(const ContainerBackgroundModifier& modifier, const Context& context);
    void hostStyle(const ActivityBackgroundTintModifier& modifier, const Context& context);
    void hostStyle(const ActivitySystemActionForegroundColorModifier& modifier,
                   const Context& context);

  private:
    struct Opened {
        std::size_t index = 0;
        bool recording = false;
    };

    Opened open(bool record, ElementKind kind, std::string name, const Context& context);
    Size close(Opened opened, Size size);
    LayoutElement* element(Opened opened) {
        return opened.recording ? &out_->elements[opened.index] : nullptr;
    }
    std::size_t mark() const { return out_ != nullptr ? out_->elements.size() : 0; }
    void shift(bool record, std::size_t from, Point offset);
    // Lays a child out with its top-left corner at `origin` in this view.
    Size placeChildAt(const View& child, ProposedSize proposal, const Context& context, bool record,
                      Point origin);
    Context childContext(const Context& context, std::optional<Axis> axis = std::nullopt) const;

    Size stack(const std::vector<View>& children, Axis axis, double crossAlignment,
               std::optional<double> spacing, std::string name, ProposedSize proposal,
               const Context& context, bool record);
    Size text(const std::string& content, ProposedSize proposal, const Context& context,
              bool record, std::optional<int> lineLimit);
    // How `content` fits the proposal in the context's font, shared by text() and whoever needs
    // a text's baseline.
    const FittedText& fitted(const std::string& content, const ResolvedFont& font,
                             ProposedSize proposal, const Context& context,
                             std::optional<int> lineLimit);
    Size symbol(const std::string& name, const Context& context, bool record);

    Size measured(const View& view, ProposedSize proposal, const Context& context);
    // A reader's content for a size, built once and kept alive for the whole layout so that its
    // nodes (and the cache entries naming them) stay valid.
    const View& readerContent(const GeometryReaderNode& node, Size size);

    LayoutResult* out_;
    SizeCache sizes_;
    TextFitCache texts_;
    std::map<std::tuple<const GeometryReaderNode*, double, double>, View> readers_;
    const Node* placing_ = nullptr;  // the node place() is in, for the elements it opens
};

}  // namespace toolkit::detail
