#include "platform/toolkit/text_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/toolkit/pixel_grid.hpp"

namespace toolkit {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr double kFitTolerance = 1e-6;

ResolvedFont scaled(ResolvedFont font, double scale) {
    font.size *= scale;
    return font;
}

double lineHeight(const ResolvedFont& font, double scale) {
    return kLineHeight * font.size * scale;
}

// Code point boundaries strictly inside `text`, so a cut never splits a character.
std::vector<std::size_t> cutPoints(std::string_view text) {
    std::vector<std::size_t> points;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) points.push_back(i);
    }
    return points;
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

std::string joinedLines(std::string_view text) {
    std::string single(text);
    std::replace(single.begin(), single.end(), '\n', ' ');
    return single;
}

std::optional<double> usable(std::optional<double> length) {
    if (!length || !std::isfinite(*length)) return std::nullopt;
    return std::max(*length, 0.0);
}

FittedText finish(std::vector<std::string> lines, double width, const ResolvedFont& font,
                  double scale, bool truncated, std::optional<double> proposedWidth) {
    double reportedWidth = kLayoutGrid.ceil(width);
    // Rounding up to the grid must not make a text that fits report more than it was offered.
    if (proposedWidth && width <= *proposedWidth + kFitTolerance) {
        reportedWidth = std::min(reportedWidth, std::max(*proposedWidth, 0.0));
    }
    double height = kLayoutGrid.ceil(static_cast<double>(lines.size()) * lineHeight(font, scale));
    return {std::move(lines), Size{reportedWidth, height}, scale, truncated};
}

struct WrappedLine {
    std::size_t start;
    std::string text;
    double width;
};

struct Wrapping {
    std::vector<WrappedLine> lines;
    double width = 0;  // of the widest line
};

// The fitting rules over one way of measuring.
class Fitter {
  public:
    explicit Fitter(const TextMeasure& measure) : measure_(measure) {}

    FittedText fit(const std::string& text, const ResolvedFont& font, ProposedSize proposal,
                   std::optional<int> lineLimit, double minimumScaleFactor) const;

  private:
    double width(std::string_view line, const ResolvedFont& font) const {
        return measure_.lineWidth(line, font);
    }

    Wrapping wrapped(std::string_view text, const ResolvedFont& font, double width,
                     bool insideWords) const {
        Wrapping result;
        for (LineBreak& line : measure_.breakLines(text, font, width, insideWords)) {
            const double lineWidth = this->width(line.text, font);
            result.lines.push_back({line.start, std::move(line.text), lineWidth});
            result.width = std::max(result.width, lineWidth);
        }
        return result;
    }

    // As many leading characters as fit before the ellipsis; the ellipsis alone when none do.
    std::string truncateTail(std::string_view text, const ResolvedFont& font, double width) const {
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
            if (this->width(attempt, font) <= width + kFitTolerance) {
                best = std::move(attempt);
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return best;
    }

    FittedText fitOneLine(const std::string& text, const ResolvedFont& font,
                          std::optional<double> width, std::optional<double> height,
                          double minimumScale) const;
    FittedText fitLines(const std::string& text, const ResolvedFont& font,
                        std::optional<double> width, std::optional<double> height,
                        std::optional<int> lineLimit, double minimumScale) const;

    const TextMeasure& measure_;
};

FittedText Fitter::fitOneLine(const std::string& text, const ResolvedFont& font,
                              std::optional<double> width, std::optional<double> height,
                              double minimumScale) const {
    std::string line = joinedLines(text);
    double natural = this->width(line, font);
    double scale = 1;
    if (width && natural > *width) scale = *width / natural;
    if (height && lineHeight(font, 1) > *height)
        scale = std::min(scale, *height / lineHeight(font, 1));
    scale = std::max(scale, minimumScale);
    double drawnWidth = scale == 1 ? natural : this->width(line, scaled(font, scale));
    // Widths are close to proportional to the size; a couple of corrections absorb the rest.
    for (int attempt = 0; attempt < 3 && width && drawnWidth > *width && scale > minimumScale;
         ++attempt) {
        scale = std::max(minimumScale, scale * (*width / drawnWidth) * (1 - 1e-9));
        drawnWidth = this->width(line, scaled(font, scale));
    }
    bool truncated = false;
    if (width && drawnWidth > *width + kFitTolerance) {
        line = truncateTail(line, scaled(font, scale), *width);
        drawnWidth = this->width(line, scaled(font, scale));
        truncated = true;
    }
    return finish({line}, drawnWidth, font, scale, truncated, width);
}

FittedText Fitter::fitLines(const std::string& text, const ResolvedFont& font,
                            std::optional<double> width, std::optional<double> height,
                            std::optional<int> lineLimit, double minimumScale) const {
    const std::size_t maxLines = lineLimit ? static_cast<std::size_t>(std::max(*lineLimit, 1))
                                           : std::numeric_limits<std::size_t>::max();
    auto fitsHeight = [&](std::size_t count, double scale) {
        return !height ||
               static_cast<double>(count) * lineHeight(font, scale) <= *height + kFitTolerance;
    };

    std::vector<std::string> natural = paragraphs(text);
    double naturalWidth = 0;
    for (const std::string& line : natural)
        naturalWidth = std::max(naturalWidth, this->width(line, font));
    if ((!width || naturalWidth <= *width + kFitTolerance) && natural.size() <= maxLines &&
        fitsHeight(natural.size(), 1)) {
        return finish(std::move(natural), naturalWidth, font, 1, false, width);
    }
    if (!width) return finish(std::move(natural), naturalWidth, font, 1, false, width);

    // Whole words only: a word that does not fit makes the line too wide, which asks for a
    // smaller size before any word is broken.
    auto attempt = [&](double scale) {
        Wrapping result = wrapped(text, scaled(font, scale), *width, false);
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
    Wrapping result = wrapped(text, smallest, *width, true);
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
        drawnWidth = std::max(drawnWidth, this->width(line, smallest));
        lines.push_back(std::move(line));
    }
    return finish(std::move(lines), drawnWidth, font, minimumScale, truncated, width);
}

FittedText Fitter::fit(const std::string& text, const ResolvedFont& font, ProposedSize proposal,
                       std::optional<int> lineLimit, double minimumScaleFactor) const {
    double minimumScale = minimumScaleFactor;
    if (!(minimumScale > 0) || minimumScale > 1) minimumScale = 1;
    std::optional<double> width = usable(proposal.width);
    // A zero height asks for the least the text can do with: one full-size line, truncated
    // when the text needs more. A stack that has run out of room proposes it too, and the text
    // then shows its first line, as the platform shows as many whole lines as fit and at least
    // one; it does not wrap into lines there is no room for.
    std::optional<double> height = usable(proposal.height);
    if (height && *height <= 0) {
        height.reset();
        lineLimit = 1;
    }

    if (width && !text.empty()) {
        const ResolvedFont smallest = scaled(font, minimumScale);
        double ellipsisWidth = this->width(kEllipsis, smallest);
        if (*width < ellipsisWidth && *width < this->width(joinedLines(text), smallest)) {
            return finish({std::string(kEllipsis)}, ellipsisWidth, font, minimumScale, true, width);
        }
    }
    if (lineLimit && *lineLimit <= 1) return fitOneLine(text, font, width, height, minimumScale);
    return fitLines(text, font, width, height, lineLimit, minimumScale);
}

}  // namespace

std::string_view trimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

FittedText fitText(const TextMeasure& measure, const std::string& text, const ResolvedFont& font,
                   ProposedSize proposal, std::optional<int> lineLimit, double minimumScaleFactor) {
    return Fitter(measure).fit(text, font, proposal, lineLimit, minimumScaleFactor);
}

}  // namespace toolkit
