#include "tools/fidelity/picture_compare.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/fidelity/alignment.hpp"
#include "tools/fidelity/common_scale.hpp"
#include "tools/fidelity/element_pairing.hpp"
#include "tools/fidelity/elements.hpp"
#include "tools/fidelity/ssim.hpp"

namespace fidelity {

const char* toString(ElementKind kind) {
    switch (kind) {
        case ElementKind::shape:
            return "shape";
        case ElementKind::text:
            return "text";
    }
    return "shape";
}

namespace {

double shareWithin(const cv::Mat& a, const cv::Mat& b, int tolerance) {
    long within = 0;
    for (int y = 0; y < a.rows; ++y) {
        const auto* ra = a.ptr<cv::Vec3b>(y);
        const auto* rb = b.ptr<cv::Vec3b>(y);
        for (int x = 0; x < a.cols; ++x)
            if (std::abs(ra[x][0] - rb[x][0]) <= tolerance &&
                std::abs(ra[x][1] - rb[x][1]) <= tolerance &&
                std::abs(ra[x][2] - rb[x][2]) <= tolerance)
                ++within;
    }
    return static_cast<double>(within) / (static_cast<double>(a.rows) * a.cols);
}

// Figures go to people and to files kept under version control: a hundredth of a point (three
// hundredths of a pixel at 3x) is finer than anything measured here, and the numbers print short.
double rounded(double v, double perUnit = 100) {
    return std::round(v * perUnit) / perUnit + 0.0;
}

nlohmann::json boxJson(const std::optional<Box>& box) {
    if (!box) return nullptr;
    return {{"x", rounded(box->x)},
            {"y", rounded(box->y)},
            {"width", rounded(box->width)},
            {"height", rounded(box->height)}};
}

nlohmann::json colourJson(const std::optional<toolkit::Rgba>& c) {
    if (!c) return nullptr;
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c->red, c->green, c->blue);
    return text;
}

}  // namespace

Figures comparePictures(const toolkit::Bitmap& reference, const toolkit::Bitmap& candidate,
                        const Options& options) {
    const CommonPictures common = commonPictures(reference, candidate, options);
    Figures figures;
    figures.withinTolerance = shareWithin(common.reference, common.candidate, options.tolerance);
    figures.ssim = meanSSIM(common.reference, common.candidate);
    figures.alignment = bestTranslation(common.reference, common.candidate, common.scale);
    figures.elements =
        pairElements(findElements(common.referenceOwn, options.referenceScale),
                     findElements(common.candidateOwn, options.candidateScale), figures.alignment);
    for (const ElementMatch& m : figures.elements) {
        if (!m.candidate) ++figures.unmatchedReference;
        if (!m.reference) ++figures.unmatchedCandidate;
        if (!m.candidate || !m.reference) continue;
        double& largest =
            m.kind == ElementKind::text ? figures.largestTextOffset : figures.largestShapeOffset;
        largest = std::max(largest, m.offset);
    }
    return figures;
}

nlohmann::json toJson(const Figures& figures) {
    nlohmann::json elements = nlohmann::json::array();
    for (const ElementMatch& m : figures.elements) {
        nlohmann::json e = {{"kind", toString(m.kind)},
                            {"reference", boxJson(m.reference)},
                            {"candidate", boxJson(m.candidate)},
                            {"referenceColor", colourJson(m.referenceColor)},
                            {"candidateColor", colourJson(m.candidateColor)}};
        if (m.reference && m.candidate) {
            e["offset"] = rounded(m.offset);
            e["dx"] = rounded(m.dx);
            e["dy"] = rounded(m.dy);
            e["dwidth"] = rounded(m.dwidth);
            e["dheight"] = rounded(m.dheight);
        }
        elements.push_back(e);
    }
    return {
        {"withinTolerance", rounded(figures.withinTolerance, 1e6)},
        {"ssim", rounded(figures.ssim, 1e6)},
        {"largestShapeOffset", rounded(figures.largestShapeOffset)},
        {"largestTextOffset", rounded(figures.largestTextOffset)},
        {"alignment", {{"x", rounded(figures.alignment.x)}, {"y", rounded(figures.alignment.y)}}},
        {"unmatchedReference", figures.unmatchedReference},
        {"unmatchedCandidate", figures.unmatchedCandidate},
        {"elements", elements}};
}

}  // namespace fidelity
