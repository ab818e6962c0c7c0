// Frame changes from layout between two view trees: each tree read back into views, laid out as
// the phone shows it, and each view's frame compared by the place the tree diff gives it.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/draw/presentations.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/toolkit/tree_read.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace host {

// Where a tree is laid out: in a widget family, or else as a live-activity presentation; on the
// phone and with the setup of `options`.
struct LayoutPlace {
    std::optional<widgetkit::WidgetFamily> family;
    ActivityPresentation presentation = ActivityPresentation::lockScreen;
    DrawOptions options;
};

// A tree as `render` and `activity` print it, read back into views. `where` receives, for every
// node made, the JSON pointer of the member it came from. A Text is read as the text it shows
// (what layout measures), a key's numbers already filled in. A GeometryReader keeps the content
// it was printed with, whatever size it is given. Throws InputError naming the member that is not
// part of such a tree.
struct ReadTree {
    // A widget's tree is in `view`, as a presentation of one view.
    ActivityPresentationContent content{ActivityPresentation::lockScreen, {}, {}, {}};
    toolkit::TreePlaces where;
};
ReadTree readViewTree(const nlohmann::json& tree);

// The tree with "layoutFrame": [x, y, width, height] (points, from the picture's top-left
// corner) on every view that layout places.
nlohmann::json withLayoutFrames(const nlohmann::json& tree, const LayoutPlace& place);

// `tree` with "layoutFrame" on every view `placed` holds, each found by the member `where` read
// it from.
nlohmann::json withFrames(const nlohmann::json& tree, const toolkit::TreePlaces& where,
                          const std::vector<PlacedView>& placed);

struct FrameChange {
    std::string path;  // as the tree diff names the view
    std::optional<toolkit::Rect> from, to;
    // Below a GeometryReader, whose content the tree holds as printed for its probe size and
    // not for the size the reader is given: the frames are those of that content.
    bool probed = false;
};

// The views whose frames differ between `a` and `b`, views paired as the tree diff pairs them;
// views added or removed are the tree diff's to name.
std::vector<FrameChange> layoutChanges(const nlohmann::json& a, const nlohmann::json& b,
                                       const LayoutPlace& place);

// One line per change: `VStack > children[0] > Text: frame 12,30 40×14 → 12,31 44×14`, with a
// note on the frames below a GeometryReader.
std::string describeFrameChanges(const std::vector<FrameChange>& changes);
// [{"change":"frame","path":..,"from":{"x":..,"y":..,"width":..,"height":..},"to":{..}}],
// "probe":true below a GeometryReader.
nlohmann::json frameChangesAsJson(const std::vector<FrameChange>& changes);
// The changes back from that form; entries of another kind are left out.
std::vector<FrameChange> frameChangesFromJson(const nlohmann::json& changes);

}  // namespace host
