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

constexpr std::string_view kEllipsis = "\u2026";
constexpr double kFitTolerance = 1e-6;

cairo_font_options_t* fixedFontOptions() {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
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
        measuring = makeContext();
        drawing = makeContext();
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

    PangoContext* makeContext() {
        PangoContext* context = pango_font_map_create_context(map);
        cairo_font_options_t* options = fixedFontOptions();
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

int cssWeight(const ResolvedFont& font) {
    if (font.design == FontDesign::rounded) {
        // The rounded face comes in light, regular and bold only; pick one rather than let
        // the matcher or a synthetic emboldening decide.
        switch (font.weight) {
            case FontWeight::ultraLight:
            case FontWeight::thin:
            case FontWeight::light:
                return 300;
            case FontWeight::regular:
            case FontWeight::medium:
                return 400;
            default:
                return 700;
        }
    }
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
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
}

ResolvedFont scaled(ResolvedFont font, double scale) {
    font.size *= scale;
    return font;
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
// again (and a gallery across many renders); a width depends on nothing but text and font.
double measureLine(std::string_view text, const ResolvedFont& font) {
    constexpr std::size_t kMostRemembered = 8192;
    thread_local std::unordered_map<std::string, double> widths;
    std::string key(text);
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&font.size), sizeof font.size);
    key.push_back(static_cast<char>(font.weight));
    key.push_back(static_cast<char>(font.design));
    auto found = widths.find(key);
    if (found != widths.end()) return found->second;
    if (widths.size() >= kMostRemembered) widths.clear();
    double width = shapeLine(text, font);
    widths.emplace(std::move(key), width);
    return width;
}

std::string_view trimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

struct WrappedLine {
    std::size_t start;
    std::string text;
    double width;
};

std::vector<WrappedLine> wrap(std::string_view text, const ResolvedFont& font, double width,
                              PangoWrapMode mode) {
    PangoLayout* layout = engine().layout;
    setUp(layout, text, font);
    // Past a kilometre of text the width no longer matters, and the cast must not overflow.
    double units = std::clamp(std::floor(width * PANGO_SCALE), 0.0, 1e6 * PANGO_SCALE);
    pango_layout_set_width(layout, static_cast<int>(units));
    pango_layout_set_wrap(layout, mode);
    std::vector<WrappedLine> lines;
    for (GSList* item = pango_layout_get_lines_readonly(layout); item != nullptr;
         item = item->next) {
        const auto* line = static_cast<const PangoLayoutLine*>(item->data);
        auto start = static_cast<std::size_t>(line->start_index);
        lines.push_back({start, std::string(trimEnd(text.substr(start, line->length))), 0});
    }
    pango_layout_set_width(layout, -1);
    for (WrappedLine& line : lines) line.width = measureLine(line.text, font);
    return lines;
}

// Code point boundaries strictly inside `text`, so a cut never splits a character.
std::vector<std::size_t> cutPoints(std::string_view text) {
    std::vector<std::size_t> points;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) points.push_back(i);
    }
    return points;
}

// As many leading characters as fit before the ellipsis; the ellipsis alone when none do.
std::string truncateTail(std::string_view text, const ResolvedFont& font, double width) {
    std::vector<std::size_t> points = cutPoints(text);
    auto candidate = [&](std::size_t cut) {
        return std::string(trimEnd(text.substr(0, cut))) + std::string(kEllipsis);
    };
    std::size_t low = 0;
    std::size_t high = points.size();  // candidates points[0 .. high) tested by bisection
    std::string best(kEllipsis);
    while (low < high) {
        std::size_t middle = (low + high) / 2;
        std::string attempt = candidate(points[middle]);
        if (measureLine(attempt, font) <= width + kFitTolerance) {
            best = std::move(attempt);
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return best;
}

std::vector<std::string> paragraphs(std::string_view text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('\n', start);
        result.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return result;
}

double lineHeight(const ResolvedFont& font, double scale) {
    return kLineHeight * font.size * scale;
}

detail::FittedText finish(std::vector<std::string> lines, double width, const ResolvedFont& font,
                          double scale, bool truncated, std::optional<double> proposedWidth) {
    double reportedWidth = detail::ceilToGrid(width);
    // Rounding up to the grid must not make a text that fits report more than it was offered.
    if (proposedWidth && width <= *proposedWidth + kFitTolerance) {
        reportedWidth = std::min(reportedWidth, std::max(*proposedWidth, 0.0));
    }
    double height = detail::ceilToGrid(static_cast<double>(lines.size()) * lineHeight(font, scale));
    return {std::move(lines), Size{reportedWidth, height}, scale, truncated};
}

std::string joinedLines(std::string_view text) {
    std::string single(text);
    std::replace(single.begin(), single.end(), '\n', ' ');
    return single;
}

detail::FittedText fitOneLine(const std::string& text, const ResolvedFont& font,
                              std::optional<double> width, std::optional<double> height,
                              double minimumScale) {
    std::string line = joinedLines(text);
    double natural = measureLine(line, font);
    double scale = 1;
    if (width && natural > *width) scale = *width / natural;
    if (height && lineHeight(font, 1) > *height)
        scale = std::min(scale, *height / lineHeight(font, 1));
    scale = std::max(scale, minimumScale);
    double drawnWidth = scale == 1 ? natural : measureLine(line, scaled(font, scale));
    // Widths are close to proportional to the size; a couple of corrections absorb the rest.
    for (int attempt = 0; attempt < 3 && width && drawnWidth > *width && scale > minimumScale;
         ++attempt) {
        scale = std::max(minimumScale, scale * (*width / drawnWidth) * (1 - 1e-9));
        drawnWidth = measureLine(line, scaled(font, scale));
    }
    bool truncated = false;
    if (width && drawnWidth > *width + kFitTolerance) {
        line = truncateTail(line, scaled(font, scale), *width);
        drawnWidth = measureLine(line, scaled(font, scale));
        truncated = true;
    }
    return finish({line}, drawnWidth, font, scale, truncated, width);
}

struct Wrapping {
    std::vector<WrappedLine> lines;
    double width = 0;
};

Wrapping wrapped(const std::string& text, const ResolvedFont& font, double width,
                 PangoWrapMode mode) {
    Wrapping result{wrap(text, font, width, mode), 0};
    for (const WrappedLine& line : result.lines) result.width = std::max(result.width, line.width);
    return result;
}

detail::FittedText fitLines(const std::string& text, const ResolvedFont& font,
                            std::optional<double> width, std::optional<double> height,
                            std::optional<int> lineLimit, double minimumScale) {
    const std::size_t maxLines = lineLimit ? static_cast<std::size_t>(std::max(*lineLimit, 1))
                                           : std::numeric_limits<std::size_t>::max();
    auto fitsHeight = [&](std::size_t count, double scale) {
        return !height ||
               static_cast<double>(count) * lineHeight(font, scale) <= *height + kFitTolerance;
    };

    std::vector<std::string> natural = paragraphs(text);
    double naturalWidth = 0;
    for (const std::string& line : natural)
        naturalWidth = std::max(naturalWidth, measureLine(line, font));
    if ((!width || naturalWidth <= *width + kFitTolerance) && natural.size() <= maxLines &&
        fitsHeight(natural.size(), 1)) {
        return finish(std::move(natural), naturalWidth, font, 1, false, width);
    }
    if (!width) return finish(std::move(natural), naturalWidth, font, 1, false, width);

    // Whole words only: a word that does not fit makes the line too wide, which asks for a
    // smaller size before any word is broken.
    auto attempt = [&](double scale) {
        Wrapping result = wrapped(text, scaled(font, scale), *width, PANGO_WRAP_WORD);
        bool fits = result.lines.size() <= maxLines && result.width <= *width + kFitTolerance &&
                    fitsHeight(result.lines.size(), scale);
        return std::pair{fits, std::move(result)};
    };
    auto toFitted = [&](Wrapping result, double scale) {
        std::vector<std::string> lines;
        for (WrappedLine& line : result.lines) lines.push_back(std::move(line.text));
        return finish(std::move(lines), result.width, font, scale, false, width);
    };

    if (auto [fits, result] = attempt(1); fits) return toFitted(std::move(result), 1);
    if (minimumScale < 1) {
        if (auto [fits, smallest] = attempt(minimumScale); fits) {
            double low = minimumScale;
            double high = 1;
            Wrapping best = std::move(smallest);
            for (int step = 0; step < 10; ++step) {
                double middle = (low + high) / 2;
                if (auto [middleFits, result] = attempt(middle); middleFits) {
                    low = middle;
                    best = std::move(result);
                } else {
                    high = middle;
                }
            }
            return toFitted(std::move(best), low);
        }
    }

    // At the smallest size it still does not fit: break inside words, keep the lines there is
    // room for, and truncate the last one kept.
    const ResolvedFont smallest = scaled(font, minimumScale);
    Wrapping result = wrapped(text, smallest, *width, PANGO_WRAP_WORD_CHAR);
    std::size_t room = result.lines.size();
    room = std::min(room, maxLines);
    if (height) {
        auto fitting = static_cast<std::size_t>(
            std::floor((*height + kFitTolerance) / lineHeight(font, minimumScale)));
        room = std::min(room, std::max<std::size_t>(fitting, 1));
    }
    bool truncated = room < result.lines.size();
    std::vector<std::string> lines;
    double drawnWidth = 0;
    for (std::size_t i = 0; i < room; ++i) {
        std::string line = result.lines[i].text;
        if (truncated && i + 1 == room) {
            line = truncateTail(joinedLines(std::string_view(text).substr(result.lines[i].start)),
                                smallest, *width);
        }
        drawnWidth = std::max(drawnWidth, measureLine(line, smallest));
        lines.push_back(std::move(line));
    }
    return finish(std::move(lines), drawnWidth, font, minimumScale, truncated, width);
}

std::optional<double> usable(std::optional<double> length) {
    if (!length || !std::isfinite(*length)) return std::nullopt;
    return std::max(*length, 0.0);
}

}  // namespace

std::string_view familyFor(FontDesign design) {
    return design == FontDesign::rounded ? "Comfortaa" : "Inter";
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

double ceilToGrid(double value) {
    // The small allowance keeps sums like 14.000000001 from growing a whole step.
    return std::ceil(value * 3 - 1e-7) / 3;
}

FittedText fitText(const std::string& text, const ResolvedFont& font, ProposedSize proposal,
                   std::optional<int> lineLimit, double minimumScaleFactor) {
    double minimumScale = minimumScaleFactor;
    if (!(minimumScale > 0) || minimumScale > 1) minimumScale = 1;
    std::optional<double> width = usable(proposal.width);
    // A zero height is a probe for the minimum, answered with a full-size line.
    std::optional<double> height = usable(proposal.height);
    if (height && *height <= 0) height.reset();

    if (width && !text.empty()) {
        const ResolvedFont smallest = scaled(font, minimumScale);
        double ellipsisWidth = measureLine(kEllipsis, smallest);
        if (*width < ellipsisWidth && *width < measureLine(joinedLines(text), smallest)) {
            return finish({std::string(kEllipsis)}, ellipsisWidth, font, minimumScale, true, width);
        }
    }
    if (lineLimit && *lineLimit <= 1) return fitOneLine(text, font, width, height, minimumScale);
    return fitLines(text, font, width, height, lineLimit, minimumScale);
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
