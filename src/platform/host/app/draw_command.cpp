// Any view tree drawn without code: a tree in the JSON form the host prints, read back into
// views, laid out at a size in points and drawn with the phone's setup.
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "platform/host/check/checks.hpp"
#include "platform/host/check/tree_layout.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/accessibility.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/json_output.hpp"
#include "platform/toolkit/tree_read.hpp"

namespace host {

namespace {

using Json = nlohmann::json;

// The largest side a view is drawn at, in points: well past any screen the host simulates,
// and small enough that a picture at the largest scale stays within what a reference may be.
constexpr double kMaxSide = 2048;

// "360x130" or "123.5x50.5": both sides positive and at most kMaxSide points.
toolkit::Size sizeNamed(const std::string& text) {
    const auto x = text.find('x');
    const auto side = [&](const std::string& part) {
        std::size_t used = 0;
        double value = 0;
        try {
            value = std::stod(part, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != part.size() || !std::isfinite(value) || value <= 0 ||
            value > kMaxSide)
            throw UsageError("--size takes WIDTHxHEIGHT in points, each above 0 and at most " +
                             std::to_string(static_cast<int>(kMaxSide)) + ", not \"" + text + "\"");
        return value;
    };
    if (x == std::string::npos) side("");
    return {side(text.substr(0, x)), side(text.substr(x + 1))};
}

struct DrawViewOptions {
    std::string view;
    std::string size;
    std::string out;
    OptionValues draw;
};

}  // namespace

Command drawCommand() {
    auto o = std::make_shared<DrawViewOptions>();
    Command c;
    c.path = "draw";
    c.synopsis =
        "VIEW.json|- [--size WxH] [--format png|svg|tree|accessibility] [--out FILE]\n"
        "                              [--scale 1|2|3] [--color-scheme light|dark] ...";
    c.summary = "any view tree (JSON) laid out at a size and drawn";
    c.description =
        "Reads a view tree in the JSON form that render --format tree prints, lays it out as a\n"
        "screen does (proposed --size and centred in it, or at the size it fits in when --size\n"
        "is not given) and draws it over the colour scheme's system background, with the\n"
        "phone's setup options. A member the toolkit does not know (a view type, a modifier,\n"
        "an enumeration's value) or a malformed tree is refused with its JSON pointer.";
    c.footer =
        "Output: --format tree prints the tree with \"layoutFrame\":[x,y,width,height] (points,\n"
        "from the picture's top-left corner) on every view layout places; accessibility prints\n"
        "{\"elements\":[{\"label\":..,\"value\":..,\"traits\":[..]}]} in reading order; png (at\n"
        "--scale) and svg write the picture to --out FILE and print\n"
        "{\"wrote\":FILE,\"view\":VIEW,\"format\":..,\"width\":PT,\"height\":PT}.\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("view", o->view, "the view tree, a JSON file or - for standard input")
            ->type_name("VIEW.json")
            ->required();
        app.add_option("--size", o->size,
                       "the size the view is proposed, in points (default: the size it fits in)")
            ->type_name("WxH");
        declareOptions(app, OptionRow::Group::drawing, o->draw,
                       {"png", "svg", "tree", "accessibility"});
        app.add_option("--out", o->out, "where the picture goes (png and svg)")->type_name("FILE");
    };
    c.run = [o](const Invocation& r) {
        // A view drawn by itself is on no home or lock screen: the options of those screens
        // would change nothing, so they are refused rather than taken silently.
        for (const char* screenOnly : {"location", "always-on", "wallpaper"})
            if (o->draw.count(screenOnly))
                throw UsageError(std::string("--") + screenOnly +
                                 " sets up the home or lock screen, which draw does not show");
        const auto options = resolveOptions(r.settings, o->draw);
        const std::string format = o->draw.count("format") ? o->draw.at("format") : "png";
        const bool read = format == "tree" || format == "accessibility";
        if (!read && o->out.empty()) throw UsageError("--format " + format + " needs --out FILE");
        const std::optional<toolkit::Size> size =
            o->size.empty() ? std::nullopt : std::optional(sizeNamed(o->size));
        const std::string name = o->view == "-" ? "standard input" : o->view;
        const Json tree = parseTree(readInputArgument(o->view), name);
        toolkit::TreePlaces places;
        toolkit::View view;
        try {
            view = toolkit::viewFromJson(tree, toolkit::TreePointer(), &places);
        } catch (const toolkit::TreeReadError& e) {
            throw InputError(name + ": " + e.what());
        }
        if (format == "accessibility") {
            r.out << accessibilityJSON(tree.dump()) << "\n";
            return 0;
        }
        if (format == "tree") {
            r.out << withFrames(tree, places, layoutView(view, size, options.draw)).dump() << "\n";
            return 0;
        }
        const Picture picture = drawView(view, size, options.draw);
        savePicture(o->out, picture);
        json::print(r.out, json::pictureWritten(o->out, "view", name, format, picture.points.width,
                                                picture.points.height));
        return 0;
    };
    return c;
}

}  // namespace host
