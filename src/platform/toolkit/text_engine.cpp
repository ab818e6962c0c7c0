#include "platform/toolkit/text_engine.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "platform/toolkit/font_config.hpp"

namespace toolkit {

namespace {

cairo_font_options_t* fixedFontOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
    return options;
}

// What a drawing context ends up with on a raster picture: the image surface's own options under
// ours. Measuring with the same options gives a picture at 1x the very fonts its layout measured
// with, instead of opening every face and loading every glyph a second time to draw them.
cairo_font_options_t* rasterFontOptions() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(surface, options);
    cairo_surface_destroy(surface);
    cairo_font_options_t* fixed = fixedFontOptions();
    cairo_font_options_merge(options, fixed);
    cairo_font_options_destroy(fixed);
    return options;
}

// Pango objects are not shared between threads, so each thread that lays out or draws text
// gets its own; the font configuration under them is shared.
struct Engine {
    PangoFontMap* map = nullptr;
    PangoContext* measuring = nullptr;  // identity matrix: sizes in points
    PangoContext* drawing = nullptr;    // follows the Cairo context it draws on
    PangoLayout* layout = nullptr;

    Engine() {
        // The configuration comes first: it is also the process's default by then, which the
        // font map's own start-up would otherwise build from the machine's configuration.
        FcConfig* config = detail::privateFontConfig();
        map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        measuring = makeContext(rasterFontOptions());
        drawing = makeContext(fixedFontOptions());
        layout = pango_layout_new(measuring);
    }
    ~Engine() {
        g_object_unref(layout);
        g_object_unref(drawing);
        g_object_unref(measuring);
        g_object_unref(map);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Takes `options`.
    PangoContext* makeContext(cairo_font_options_t* options) {
        PangoContext* context = pango_font_map_create_context(map);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        // Unrounded positions keep widths proportional to the size, the same at every scale.
        pango_context_set_round_glyph_positions(context, FALSE);
        // Fixed rather than taken from the locale, which would change shaping and font choice.
        pango_context_set_language(context, pango_language_from_string("ru"));
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        return context;
    }
};

Engine& engine() {
    thread_local Engine instance;
    return instance;
}

// The rounded face's cut for each weight: the one whose stems come closest to the standard
// face's at the same weight, both brought to the platform's figure height (tools/face_metrics
// measures them: the rounded face's bold is lighter than the standard bold, its extra bold
// matches it).
int roundedCut(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
        case FontWeight::thin:
            return 200;
        case FontWeight::light:
            return 300;
        case FontWeight::regular:
            return 400;
        case FontWeight::medium:
            return 600;
        case FontWeight::semibold:
            return 700;
        case FontWeight::bold:
            return 800;
        case FontWeight::heavy:
        case FontWeight::black:
            return 900;
    }
    return 400;
}

int cssWeight(const ResolvedFont& font) {
    if (font.design == FontDesign::rounded) return roundedCut(font.weight);
    switch (font.weight) {
        case FontWeight::ultraLight:
            return 200;
        case FontWeight::thin:
            return 100;
        case FontWeight::light:
            return 300;
        case FontWeight::regular:
            return 400;
        case FontWeight::medium:
            return 500;
        case FontWeight::semibold:
            return 600;
        case FontWeight::bold:
            return 700;
        case FontWeight::heavy:
            return 800;
        case FontWeight::black:
            return 900;
    }
    return 400;
}

struct Description {
    PangoFontDescription* value;
    explicit Description(const ResolvedFont& font) : value(pango_font_description_new()) {
        pango_font_description_set_family(value, std::string(familyFor(font.design)).c_str());
        pango_font_description_set_weight(value, static_cast<PangoWeight>(cssWeight(font)));
        pango_font_description_set_style(value, PANGO_STYLE_NORMAL);
        pango_font_description_set_absolute_size(value, font.size * PANGO_SCALE);
    }
    ~Description() { pango_font_description_free(value); }
    Description(const Description&) = delete;
    Description& operator=(const Description&) = delete;
};

void setUp(PangoLayout* layout, std::string_view text, const ResolvedFont& font) {
    Description description(font);
    pango_layout_set_font_description(layout, description.value);
    // Tabular figures are an OpenType feature of the face; the shared layout is reused, so the
    // feature is set or cleared every time.
    PangoAttrList* attributes = nullptr;
    if (font.monospacedDigit) {
        attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum"));
    }
    pango_layout_set_attributes(layout, attributes);
    if (attributes != nullptr) pango_attr_list_unref(attributes);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

double shapeLine(std::string_view text, const ResolvedFont& font) {
    PangoLayout* layout = engine().layout;
    pango_layout_set_width(layout, -1);
    setUp(layout, text, font);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

// Shaping is most of the cost of layout, and a stack asks for the same few strings again and
// again (and a gallery across many renders); a width depends on nothing but text and font, and
// a text's lines on nothing but text, font, width and where breaks may fall.
constexpr std::size_t kMostRemembered = 8192;

std::string textKey(std::string_view text, const ResolvedFont& font) {
    std::string key(text);
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&font.size), sizeof font.size);
    key.push_back(static_cast<char>(font.weight));
    key.push_back(static_cast<char>(font.design));
    key.push_back(font.monospacedDigit ? '1' : '0');
    return key;
}

double measureLine(std::string_view text, const ResolvedFont& font) {
    thread_local std::unordered_map<std::string, double> widths;
    std::string key = textKey(text, font);
    auto found = widths.find(key);
    if (found != widths.end()) return found->second;
    if (widths.size() >= kMostRemembered) widths.clear();
    double width = shapeLine(text, font);
    widths.emplace(std::move(key), width);
    return width;
}

// Pango's own line breaking, so wrapped lines end where the shaper's rules put them.
std::vector<LineBreak> shapeLines(std::string_view text, const ResolvedFont& font, double width,
                                  bool insideWords) {
    PangoLayout* layout = engine().layout;
    setUp(layout, text, font);
    // Past a kilometre of text the width no longer matters, and the cast must not overflow.
    double units = std::clamp(std::floor(width * PANGO_SCALE), 0.0, 1e6 * PANGO_SCALE);
    pango_layout_set_width(layout, static_cast<int>(units));
    pango_layout_set_wrap(layout, insideWords ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
    std::vector<LineBreak> lines;
    for (GSList* item = pango_layout_get_lines_readonly(layout); item != nullptr;
         item = item->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(item->data);
        auto start = static_cast<std::size_t>(line->start_index);
        lines.push_back({start, std::string(trimEnd(text.substr(start, line->length)))});
    }
    pango_layout_set_width(layout, -1);
    return lines;
}

std::vector<LineBreak> breakLines(std::string_view text, const ResolvedFont& font, double width,
                                  bool insideWords) {
    thread_local std::unordered_map<std::string, std::vector<LineBreak>> broken;
    std::string key = textKey(text, font);
    key.append(reinterpret_cast<const char*>(&width), sizeof width);
    key.push_back(insideWords ? '1' : '0');
    auto found = broken.find(key);
    if (found != broken.end()) return found->second;
    if (broken.size() >= kMostRemembered) broken.clear();
    std::vector<LineBreak> lines = shapeLines(text, font, width, insideWords);
    broken.emplace(std::move(key), lines);
    return lines;
}

}  // namespace

std::string_view familyFor(FontDesign design) {
    return design == FontDesign::rounded ? "Nunito" : "Inter";
}

double textAdvance(std::string_view text, const ResolvedFont& font) {
    return measureLine(text, font);
}

namespace {

void collectUses(PangoLayout* layout, std::string_view text, const ResolvedFont& font,
                 std::vector<FaceUse>& uses) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        if (run == nullptr) continue;
        FaceUse use;
        use.text = std::string(text.substr(static_cast<std::size_t>(run->item->offset),
                                           static_cast<std::size_t>(run->item->length)));
        use.expectedFamily = std::string(familyFor(font.design));
        if (run->item->analysis.font != nullptr) {
            PangoFontDescription* described = pango_font_describe(run->item->analysis.font);
            const char* family = pango_font_description_get_family(described);
            use.family = family != nullptr ? family : "";
            use.weight = static_cast<int>(pango_font_description_get_weight(described));
            pango_font_description_free(described);
        }
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            if ((run->glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) {
                use.missingGlyphs = true;
            }
        }
        uses.push_back(std::move(use));
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

}  // namespace

std::vector<FaceUse> facesUsed(std::string_view text, const ResolvedFont& font) {
    PangoLayout* layout = engine().layout;
    pango_layout_set_width(layout, -1);
    setUp(layout, text, font);
    std::vector<FaceUse> uses;
    collectUses(layout, text, font, uses);
    return uses;
}

std::vector<std::string> wrongFaces(const std::vector<FaceUse>& uses) {
    std::vector<std::string> problems;
    for (const FaceUse& use : uses) {
        if (use.asChosen()) continue;
        std::string problem = "\"" + use.text + "\" drawn in \"" + use.family + "\" instead of \"" +
                              use.expectedFamily + "\"";
        if (use.missingGlyphs) problem += " with missing glyphs";
        problems.push_back(std::move(problem));
    }
    return problems;
}

namespace detail {

const TextMeasure& shapedTextMeasure() {
    static const TextMeasure measure{measureLine, breakLines};
    return measure;
}

void showTextLine(cairo_t* cr, std::string_view line, const ResolvedFont& font, Point origin,
                  std::vector<FaceUse>* uses) {
    Engine& shared = engine();
    pango_cairo_update_context(cr, shared.drawing);
    PangoLayout* layout = pango_layout_new(shared.drawing);
    setUp(layout, line, font);
    double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_move_to(cr, origin.x, origin.y - baseline);
    pango_cairo_show_layout(cr, layout);
    if (uses != nullptr) collectUses(layout, line, font, *uses);
    g_object_unref(layout);
}

}  // namespace detail

}  // namespace toolkit

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps its pointers as encoded offsets, and Pango loads a default configuration on a
// thread of its own that nothing frees; the leak checker takes both for leaks. Every binary that
// draws text links this file, so they all get the same, narrow, exemption.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
