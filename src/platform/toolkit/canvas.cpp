#include "platform/toolkit/canvas.hpp"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <regex>
#include <stdexcept>

#include "platform/toolkit/pixel_grid.hpp"
#include "platform/toolkit/symbols.hpp"
#include "platform/toolkit/text_engine.hpp"

namespace toolkit {

namespace {

constexpr double kPi = std::numbers::pi;
// The circular gauge: an open ring from 7:30 over the top to 4:30, measured clockwise from
// 3 o'clock as the screen shows it; with the bounds' labels in its opening, from 8 o'clock to
// 4 o'clock. The platform's pictures of the style put the ends' caps 45 degrees below the ring's
// middle without bounds' labels and 30 to 31 degrees below it with them.
constexpr double kGaugeStart = 0.75 * kPi;
constexpr double kGaugeSpan = 1.5 * kPi;
constexpr double kWideGaugeStart = 5 * kPi / 6;
constexpr double kWideGaugeSpan = 4 * kPi / 3;
// The marker is a disc a line width across, and the track is cut away in a circle 2 pt wider
// all round (measured on the same pictures: a 5.5-pt disc in a 9.5-pt cut).
constexpr double kGaugeMarkerScale = 1;  // marker diameter, in line widths
constexpr double kGaugeKnockOut = 2;     // track cut around the marker, in points

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

double channel(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

void setColor(cairo_t* cr, Color color) {
    cairo_set_source_rgba(cr, channel(color.red()), channel(color.green()), channel(color.blue()),
                          channel(color.opacity()));
}

void roundedRectPath(cairo_t* cr, Rect rect, double radius) {
    radius = std::clamp(radius, 0.0, std::min(rect.width, rect.height) / 2);
    if (radius <= 0) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.maxX() - radius, rect.y + radius, radius, -kPi / 2, 0);
    cairo_arc(cr, rect.maxX() - radius, rect.maxY() - radius, radius, 0, kPi / 2);
    cairo_arc(cr, rect.x + radius, rect.maxY() - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, rect.x + radius, rect.y + radius, radius, kPi, 1.5 * kPi);
    cairo_close_path(cr);
}

// Outlines start where the platform's do: rectangles at the top-left corner, circles at their
// rightmost point, and run clockwise on screen. `cornerRadius` is the rounded kinds'.
void outlinePath(cairo_t* cr, ShapeKind kind, Rect rect, double cornerRadius) {
    switch (kind) {
        case ShapeKind::rectangle:
            cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
            return;
        case ShapeKind::roundedRectangle:
        case ShapeKind::containerRelative:
            roundedRectPath(cr, rect, cornerRadius);
            return;
        case ShapeKind::capsule:
            roundedRectPath(cr, rect, std::min(rect.width, rect.height) / 2);
            return;
        case ShapeKind::circle: {
            Point center = rect.center();
            cairo_new_sub_path(cr);
            cairo_arc(cr, center.x, center.y, std::min(rect.width, rect.height) / 2, 0, 2 * kPi);
            cairo_close_path(cr);
            return;
        }
    }
}

// The corner radius a shape is drawn with in `frame`: a rounded rectangle's own; for a
// container-relative shape, the container's less the frame's distance from its nearest edge, so
// that the corners stay concentric with the container's (none without a container).
double cornerRadiusIn(const PlacedShape& placed, Rect frame) {
    switch (placed.shape.kind()) {
        case ShapeKind::roundedRectangle:
            return placed.shape.cornerRadius();
        case ShapeKind::containerRelative: {
            if (!placed.container) return 0;
            const Rect& outer = placed.container->bounds;
            const double inset =
                std::max(0.0, std::min({frame.x - outer.x, frame.y - outer.y,
                                        outer.maxX() - frame.maxX(), outer.maxY() - frame.maxY()}));
            const double radius = placed.container->cornerRadius - inset;
            return std::isfinite(radius) ? std::max(radius, 0.0) : 0.0;
        }
        case ShapeKind::rectangle:
        case ShapeKind::circle:
        case ShapeKind::capsule:
            return 0;
    }
    return 0;
}

double distance(double x0, double y0, double x1, double y1) {
    return std::hypot(x1 - x0, y1 - y0);
}

// Replaces the current path by the part between two fractions of its length.
void trimCurrentPath(cairo_t* cr, Trim trim) {
    cairo_path_t* flat = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    struct Segment {
        double x0, y0, x1, y1, length;
    };
    std::vector<Segment> segments;
    double startX = 0, startY = 0, x = 0, y = 0, total = 0;
    for (int i = 0; i < flat->num_data; i += flat->data[i].header.length) {
        const cairo_path_data_t& header = flat->data[i];
        switch (header.header.type) {
            case CAIRO_PATH_MOVE_TO:
                startX = x = flat->data[i + 1].point.x;
                startY = y = flat->data[i + 1].point.y;
                break;
            case CAIRO_PATH_LINE_TO: {
                double nx = flat->data[i + 1].point.x;
                double ny = flat->data[i + 1].point.y;
                segments.push_back({x, y, nx, ny, distance(x, y, nx, ny)});
                total += segments.back().length;
                x = nx;
                y = ny;
                break;
            }
            case CAIRO_PATH_CLOSE_PATH:
                segments.push_back({x, y, startX, startY, distance(x, y, startX, startY)});
                total += segments.back().length;
                x = startX;
                y = startY;
                break;
            case CAIRO_PATH_CURVE_TO:  // not in a flattened path
                break;
        }
    }
    cairo_path_destroy(flat);
    const double from = trim.from * total;
    const double to = trim.to * total;
    double travelled = 0;
    bool started = false;
    for (const Segment& segment : segments) {
        double segmentEnd = travelled + segment.length;
        if (segmentEnd >= from && travelled <= to && segment.length > 0) {
            auto pointAt = [&](double along) {
                double t = std::clamp((along - travelled) / segment.length, 0.0, 1.0);
                return Point{segment.x0 + (segment.x1 - segment.x0) * t,
                             segment.y0 + (segment.y1 - segment.y0) * t};
            };
            if (!started) {
                Point start = pointAt(std::max(from, travelled));
                cairo_move_to(cr, start.x, start.y);
                started = true;
            }
            Point end = pointAt(std::min(to, segmentEnd));
            cairo_line_to(cr, end.x, end.y);
        }
        travelled = segmentEnd;
    }
}

cairo_line_cap_t cairoCap(LineCap cap) {
    switch (cap) {
        case LineCap::butt:
            return CAIRO_LINE_CAP_BUTT;
        case LineCap::round:
            return CAIRO_LINE_CAP_ROUND;
        case LineCap::square:
            return CAIRO_LINE_CAP_SQUARE;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(LineJoin join) {
    switch (join) {
        case LineJoin::miter:
            return CAIRO_LINE_JOIN_MITER;
        case LineJoin::round:
            return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::bevel:
            return CAIRO_LINE_JOIN_BEVEL;
    }
    return CAIRO_LINE_JOIN_MITER;
}

// The dash pattern Cairo is given. A pattern with a negative or non-finite length, or with
// nothing but zeros, draws a solid line: Cairo would refuse it and then draw nothing more at all.
std::vector<double> usableDash(const std::vector<double>& dash) {
    double total = 0;
    for (double length : dash) {
        if (!std::isfinite(length) || length < 0) return {};
        total += length;
    }
    if (!(total > 0)) return {};
    return dash;
}

// Cairo numbers its surfaces process-wide; numbering them per document keeps SVG output the
// same however many were drawn before.
std::string renumberSurfaces(const std::string& svg) {
    static const std::regex surfaceId("surface([0-9]+)");
    std::map<std::string, int> numbers;
    std::string out;
    auto last = svg.cbegin();
    for (auto match = std::sregex_iterator(svg.begin(), svg.end(), surfaceId);
         match != std::sregex_iterator(); ++match) {
        out.append(last, (*match)[0].first);
        auto [entry, added] =
            numbers.emplace((*match)[1].str(), static_cast<int>(numbers.size()) + 1);
        out += "surface" + std::to_string(entry->second);
        last = (*match)[0].second;
    }
    out.append(last, svg.cend());
    return out;
}

}  // namespace

struct Canvas::State {
    Size points;
    double scale = 1;
    bool vector = false;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    std::string svg;  // written by the SVG surface as it goes
    Bitmap pixels;    // the raster surface draws straight into these
    std::vector<FaceUse> faces;

    ~State() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
    }

    // Frame edges land on device pixels so that fills have crisp edges at every scale; a
    // vector document has no pixels to land on.
    Rect snapped(Rect rect) const { return vector ? rect : PixelGrid{scale}.snapped(rect); }

    void drawShape(const LayoutElement& element);
    void drawText(const LayoutElement& element);
    void drawSymbol(const LayoutElement& element);
    void drawGauge(const LayoutElement& element);
    void drawCapacityGauge(const LayoutElement& element);
    void drawProgress(const LayoutElement& element);
};

void Canvas::State::drawShape(const LayoutElement& element) {
    const PlacedShape& placed = *element.shape;
    Rect rect = snapped(element.frame);
    if (!(rect.width > 0) || !(rect.height > 0)) return;
    // An empty trim draws nothing at all, not even the dot a round cap would make.
    if (!(placed.trim.to > placed.trim.from)) return;
    const bool whole = placed.trim.from <= 0 && placed.trim.to >= 1;

    // A border stroke runs along the outline inset by half its width (the corners' radii with
    // it), so that the whole line stays inside the frame.
    const StrokeStyle* stroke = std::get_if<StrokeStyle>(&placed.paint);
    double radius = cornerRadiusIn(placed, element.frame);
    if (const auto* border = std::get_if<StrokeBorder>(&placed.paint)) {
        stroke = &border->style;
        const double half =
            std::isfinite(stroke->lineWidth) ? std::max(stroke->lineWidth, 0.0) / 2 : 0.0;
        const double dx = std::min(half, rect.width / 2);
        const double dy = std::min(half, rect.height / 2);
        rect = Rect{rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
        radius = std::max(radius - half, 0.0);
    }

    cairo_new_path(cr);
    if (whole) {
        outlinePath(cr, placed.shape.kind(), rect, radius);
    } else if (placed.shape.kind() == ShapeKind::circle) {
        Point center = rect.center();
        cairo_new_sub_path(cr);
        cairo_arc(cr, center.x, center.y, std::min(rect.width, rect.height) / 2,
                  2 * kPi * placed.trim.from, 2 * kPi * placed.trim.to);
    } else {
        outlinePath(cr, placed.shape.kind(), rect, radius);
        trimCurrentPath(cr, placed.trim);
    }

    // A gradient runs across the shape's frame from its start point to its end point.
    cairo_pattern_t* gradient = nullptr;
    const auto finite = [](const LinearGradient& g) {
        return std::isfinite(g.startX) && std::isfinite(g.startY) && std::isfinite(g.endX) &&
               std::isfinite(g.endY);
    };
    if (element.gradient && element.gradient->colors.size() > 1 && finite(*element.gradient)) {
        const LinearGradient& g = *element.gradient;
        const Rect& f = element.frame;
        gradient = cairo_pattern_create_linear(f.x + g.startX * f.width, f.y + g.startY * f.height,
                                               f.x + g.endX * f.width, f.y + g.endY * f.height);
        for (std::size_t i = 0; i < g.colors.size(); ++i) {
            const Color& c = g.colors[i];
            cairo_pattern_add_color_stop_rgba(
                gradient, static_cast<double>(i) / static_cast<double>(g.colors.size() - 1),
                channel(c.red()), channel(c.green()), channel(c.blue()), channel(c.opacity()));
        }
        cairo_set_source(cr, gradient);
    } else {
        setColor(cr, element.color);
    }
    // Released when the paint is done, on every way out.
    const std::unique_ptr<cairo_pattern_t, decltype(&cairo_pattern_destroy)> release(
        gradient, &cairo_pattern_destroy);
    if (stroke != nullptr) {
        if (!(stroke->lineWidth > 0) || !std::isfinite(stroke->lineWidth)) {
            cairo_new_path(cr);
            return;
        }
        cairo_set_line_width(cr, stroke->lineWidth);
        cairo_set_line_cap(cr, cairoCap(stroke->lineCap));
        cairo_set_line_join(cr, cairoJoin(stroke->lineJoin));
        cairo_set_miter_limit(cr, stroke->miterLimit);
        const std::vector<double> dash = usableDash(stroke->dash);
        cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()),
                       std::isfinite(stroke->dashPhase) ? stroke->dashPhase : 0.0);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        return;
    }
    const auto& fill = std::get<FillStyle>(placed.paint);
    if (whole || placed.shape.kind() != ShapeKind::circle) cairo_close_path(cr);
    cairo_set_fill_rule(cr, fill.eoFill ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(cr, fill.antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_fill(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::State::drawText(const LayoutElement& element) {
    const PlacedText& text = *element.text;
    setColor(cr, element.color);
    const double lineHeight = kLineHeight * text.font.size;
    double baseline = element.frame.y + kAscent * text.font.size;
    for (const std::string& line : text.lines) {
        detail::showTextLine(cr, line, text.font, {element.frame.x, baseline}, &faces);
        baseline += lineHeight;
    }
}

void Canvas::State::drawSymbol(const LayoutElement& element) {
    const Rect rect = element.frame;
    setColor(cr, element.color);
    std::optional<Symbol> symbol = findSymbol(element.symbol);
    if (!symbol) {
        // A box with a cross: plainly a placeholder, never mistaken for a real symbol.
        double lineWidth = std::max(rect.width / 12, 0.5);
        cairo_set_line_width(cr, lineWidth);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        Rect box{rect.x + lineWidth / 2, rect.y + lineWidth / 2, rect.width - lineWidth,
                 rect.height - lineWidth};
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_move_to(cr, box.x, box.y);
        cairo_line_to(cr, box.maxX(), box.maxY());
        cairo_move_to(cr, box.maxX(), box.y);
        cairo_line_to(cr, box.x, box.maxY());
        cairo_stroke(cr);
        return;
    }
    auto x = [&](double unit) { return rect.x + unit * rect.width; };
    auto y = [&](double unit) { return rect.y + unit * rect.height; };
    cairo_new_path(cr);
    for (const PathCommand& command : symbol->outline) {
        switch (command.verb) {
            case PathCommand::Verb::moveTo:
                cairo_move_to(cr, x(command.x1), y(command.y1));
                break;
            case PathCommand::Verb::lineTo:
                cairo_line_to(cr, x(command.x1), y(command.y1));
                break;
            case PathCommand::Verb::curveTo:
                cairo_curve_to(cr, x(command.x1), y(command.y1), x(command.x2), y(command.y2),
                               x(command.x3), y(command.y3));
                break;
            case PathCommand::Verb::close:
                cairo_close_path(cr);
                break;
        }
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

void Canvas::State::drawGauge(const LayoutElement& element) {
    const PlacedGauge& gauge = *element.gauge;
    if (!(gauge.radius > 0) || !(gauge.lineWidth > 0)) return;
    if (gauge.closed) {
        drawCapacityGauge(element);
        return;
    }
    const Point center{element.frame.x + gauge.center.x, element.frame.y + gauge.center.y};
    const double start = gauge.wideOpening ? kWideGaugeStart : kGaugeStart;
    const double span = gauge.wideOpening ? kWideGaugeSpan : kGaugeSpan;
    const double angle = start + span * gauge.fraction;
    const Point marker{center.x + gauge.radius * std::cos(angle),
                       center.y + gauge.radius * std::sin(angle)};
    const double markerRadius = kGaugeMarkerScale * gauge.lineWidth / 2;

    // The track is drawn whole and cut away in a circle round the marker: everything but that
    // circle is the clip (even-odd, inside a rectangle reaching past the ring).
    cairo_save(cr);
    const double reach = gauge.radius + gauge.lineWidth;
    cairo_new_path(cr);
    cairo_rectangle(cr, center.x - reach, center.y - reach, 2 * reach, 2 * reach);
    cairo_new_sub_path(cr);
    cairo_arc(cr, marker.x, marker.y, markerRadius + kGaugeKnockOut, 0, 2 * kPi);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    setColor(cr, element.color.opacity(gauge.trackOpacity));
    cairo_set_line_width(cr, gauge.lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_new_path(cr);
    cairo_arc(cr, center.x, center.y, gauge.radius, start, start + span);
    cairo_stroke(cr);
    cairo_restore(cr);

    setColor(cr, element.color);
    cairo_new_path(cr);
    cairo_arc(cr, marker.x, marker.y, markerRadius, 0, 2 * kPi);
    cairo_fill(cr);
}

// The capacity gauge: the whole ring as the track, filled clockwise from 12 o'clock by the
// fraction, with round ends as long as it is not full.
void Canvas::State::drawCapacityGauge(const LayoutElement& element) {
    const PlacedGauge& gauge = *element.gauge;
    const Point center{element.frame.x + gauge.center.x, element.frame.y + gauge.center.y};
    cairo_set_line_width(cr, gauge.lineWidth);
    cairo_new_path(cr);
    cairo_new_sub_path(cr);
    cairo_arc(cr, center.x, center.y, gauge.radius, 0, 2 * kPi);
    setColor(cr, element.color.opacity(gauge.trackOpacity));
    cairo_stroke(cr);
    if (!(gauge.fraction > 0)) return;
    const double top = -kPi / 2;
    cairo_set_line_cap(cr, gauge.fraction >= 1 ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
    cairo_new_sub_path(cr);
    cairo_arc(cr, center.x, center.y, gauge.radius, top, top + 2 * kPi * gauge.fraction);
    setColor(cr, element.color);
    cairo_stroke(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

// The linear progress bar: a capsule track across the bar, the fill a capsule from its leading
// end.
void Canvas::State::drawProgress(const LayoutElement& element) {
    const PlacedProgress& progress = *element.progress;
    const Rect bar =
        snapped(Rect{element.frame.x + progress.bar.x, element.frame.y + progress.bar.y,
                     progress.bar.width, progress.bar.height});
    if (!(bar.width > 0) || !(bar.height > 0)) return;
    cairo_new_path(cr);
    roundedRectPath(cr, bar, bar.height / 2);
    setColor(cr, progress.track);
    cairo_fill(cr);
    const double filled = bar.width * progress.fraction;
    if (!(filled > 0)) return;
    cairo_new_path(cr);
    roundedRectPath(cr, Rect{bar.x, bar.y, filled, bar.height}, bar.height / 2);
    setColor(cr, element.color);
    cairo_fill(cr);
}

Canvas::Canvas(std::unique_ptr<State> state) : state_(std::move(state)) {}
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
Canvas::~Canvas() = default;

Result<Canvas> Canvas::makeRaster(Size points, double scale) {
    using Kind = DrawingError::Kind;
    if (!(scale > 0) || !std::isfinite(scale)) return DrawingError{Kind::badScale, "bad scale"};
    // Cairo's image surfaces stop at 32767 pixels a side.
    auto pixels = [&](double length) -> std::optional<int> {
        double count = std::ceil(length * scale - 1e-9);
        if (!(count <= 32767)) return std::nullopt;
        return std::max(1, static_cast<int>(count));
    };
    const std::optional<int> width = pixels(points.width);
    const std::optional<int> height = pixels(points.height);
    if (!width || !height) return DrawingError{Kind::tooLarge, "the canvas is too large"};

    auto state = std::make_unique<State>();
    state->points = points;
    state->scale = scale;
    // Cairo draws into the bitmap's own memory, so taking the picture costs no copy.
    Bitmap& bitmap = state->pixels;
    bitmap.width = *width;
    bitmap.height = *height;
    bitmap.pixels.assign(
        static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height), 0);
    state->surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap.pixels.data()), CAIRO_FORMAT_ARGB32, bitmap.width,
        bitmap.height, bitmap.width * 4);
    state->cr = cairo_create(state->surface);
    if (cairo_status(state->cr) != CAIRO_STATUS_SUCCESS) {
        return DrawingError{Kind::noSurface, "cannot make a surface that large"};
    }
    cairo_scale(state->cr, scale, scale);
    return Canvas(std::move(state));
}

Canvas Canvas::raster(Size points, double scale) {
    Result<Canvas> made = makeRaster(points, scale);
    if (made) return std::move(made).value();
    const std::string message = "Canvas: " + made.error().message;
    if (made.error().kind == DrawingError::Kind::noSurface) throw std::runtime_error(message);
    throw std::invalid_argument(message);
}

Canvas Canvas::svg(Size points) {
    auto state = std::make_unique<State>();
    state->points = points;
    state->vector = true;
    state->surface = cairo_svg_surface_create_for_stream(appendToString, &state->svg, points.width,
                                                         points.height);
    cairo_svg_surface_restrict_to_version(state->surface, CAIRO_SVG_VERSION_1_1);
    cairo_svg_surface_set_document_unit(state->surface, CAIRO_SVG_UNIT_PX);
    state->cr = cairo_create(state->surface);
    return Canvas(std::move(state));
}

Size Canvas::size() const {
    return state_->points;
}

double Canvas::scale() const {
    return state_->scale;
}

void Canvas::fillRect(Rect rect, Color color) {
    fillRoundedRect(rect, 0, color);
}

void Canvas::fillRoundedRect(Rect rect, double cornerRadius, Color color) {
    cairo_t* cr = state_->cr;
    cairo_new_path(cr);
    roundedRectPath(cr, rect, cornerRadius);
    setColor(cr, color);
    cairo_fill(cr);
}

void Canvas::drawImage(Rect rect, const Bitmap& image) {
    if (image.width <= 0 || image.height <= 0 || !(rect.width > 0) || !(rect.height > 0)) return;
    // Both are premultiplied 0xAARRGGBB; cairo wants its own row stride.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
    std::vector<unsigned char> data(static_cast<std::size_t>(stride) * image.height);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(data.data() + static_cast<std::size_t>(y) * stride,
                    image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * 4);
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        data.data(), CAIRO_FORMAT_ARGB32, image.width, image.height, stride);
    cairo_t* cr = state_->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    cairo_translate(cr, rect.x, rect.y);
    cairo_scale(cr, rect.width / image.width, rect.height / image.height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_finish(source);
    cairo_surface_destroy(source);
}

void Canvas::fillEllipse(Rect rect, Color color) {
    if (!(rect.width > 0) || !(rect.height > 0)) return;
    cairo_t* cr = state_->cr;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_translate(cr, rect.center().x, rect.center().y);
    cairo_scale(cr, rect.width / 2, rect.height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setColor(cr, color);
    cairo_fill(cr);
}

void Canvas::clipRoundedRect(Rect rect, double cornerRadius) {
    cairo_t* cr = state_->cr;
    cairo_new_path(cr);
    roundedRectPath(cr, rect, cornerRadius);
    cairo_clip(cr);
}

void Canvas::save() {
    cairo_save(state_->cr);
}

void Canvas::restore() {
    cairo_restore(state_->cr);
}

void Canvas::draw(const LayoutResult& layout) {
    cairo_t* cr = state_->cr;
    // The rotated subtrees and layers still open, innermost last: each ends where its
    // element's subtree does.
    struct Open {
        std::size_t end;
        std::optional<double> layerOpacity;  // a layer's; a rotation has none
    };
    std::vector<Open> open;
    auto closeInnermost = [&] {
        if (const auto opacity = open.back().layerOpacity) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, *opacity);
        } else {
            cairo_restore(cr);
        }
        open.pop_back();
    };
    for (std::size_t i = 0; i < layout.elements.size(); ++i) {
        while (!open.empty() && i >= open.back().end) closeInnermost();
        const LayoutElement& element = layout.elements[i];
        switch (element.kind) {
            case ElementKind::rotation: {
                cairo_save(cr);
                Point anchor{element.frame.x + element.anchor.x * element.frame.width,
                             element.frame.y + element.anchor.y * element.frame.height};
                // Cairo refuses a move by NaN or infinity and then draws nothing more at all,
                // so an anchor that is nowhere turns the content about its centre instead.
                if (!std::isfinite(anchor.x) || !std::isfinite(anchor.y)) {
                    anchor = element.frame.center();
                }
                cairo_translate(cr, anchor.x, anchor.y);
                // Positive angles turn clockwise on screen, as Cairo's do with y down.
                cairo_rotate(
                    cr, std::isfinite(element.angle.radians()) ? element.angle.radians() : 0.0);
                cairo_translate(cr, -anchor.x, -anchor.y);
                open.push_back({element.end, std::nullopt});
                break;
            }
            case ElementKind::opacity:
                // Drawn apart and then laid down at once, so that overlapping parts inside do
                // not show through one another.
                cairo_push_group(cr);
                open.push_back({element.end, element.opacity});
                break;
            case ElementKind::progress:
                state_->drawProgress(element);
                break;
            case ElementKind::background: {
                Rect rect = state_->snapped(element.frame);
                cairo_new_path(cr);
                cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
                setColor(cr, element.color);
                cairo_fill(cr);
                break;
            }
            case ElementKind::shape:
                state_->drawShape(element);
                break;
            case ElementKind::text:
                state_->drawText(element);
                break;
            case ElementKind::symbol:
                state_->drawSymbol(element);
                break;
            case ElementKind::gauge:
                state_->drawGauge(element);
                break;
            // Nothing of their own to paint: their children carry what is drawn.
            case ElementKind::empty:
            case ElementKind::stack:
            case ElementKind::spacer:
            case ElementKind::frame:
            case ElementKind::padding:
            case ElementKind::label:
            case ElementKind::geometryReader:
            case ElementKind::custom:
            case ElementKind::layered:
                break;
        }
    }
    while (!open.empty()) closeInnermost();
}

const std::vector<FaceUse>& Canvas::faces() const {
    return state_->faces;
}

Bitmap Canvas::image() const {
    if (state_->vector) throw std::logic_error("Canvas::image: an SVG canvas has no pixels");
    cairo_surface_flush(state_->surface);
    return state_->pixels;
}

Bitmap Canvas::takeImage() {
    if (state_->vector) throw std::logic_error("Canvas::takeImage: an SVG canvas has no pixels");
    cairo_destroy(state_->cr);
    state_->cr = nullptr;
    cairo_surface_finish(state_->surface);
    cairo_surface_destroy(state_->surface);
    state_->surface = nullptr;
    return std::move(state_->pixels);
}

std::string Canvas::finishSVG() {
    if (!state_->vector) throw std::logic_error("Canvas::finishSVG: not an SVG canvas");
    if (state_->cr != nullptr) {
        cairo_destroy(state_->cr);
        state_->cr = nullptr;
    }
    if (state_->surface != nullptr) {
        cairo_surface_finish(state_->surface);
        cairo_surface_destroy(state_->surface);
        state_->surface = nullptr;
    }
    return renumberSurfaces(state_->svg);
}

}  // namespace toolkit
