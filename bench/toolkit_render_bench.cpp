// Drawing a medium-widget-sized tree at 3x, and encoding the picture as PNG.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>

#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/view.hpp"

namespace {

using namespace toolkit;

const Color kOrange = Color::sRGB(1.0, 0.5, 0.15);
const Color kTrack = Color::white().opacity(0.12);
const Color kDim = Color::white().opacity(0.55);

View ring(double progress, const std::string& figure) {
    return ZStack({
        Circle().stroke(kTrack, StrokeStyle{.lineWidth = 11}),
        View(Circle()
                 .trim(0, progress)
                 .stroke(kOrange, StrokeStyle{.lineWidth = 11, .lineCap = LineCap::round}))
            .rotationEffect(Angle::degrees(-90)),
        VStack(HorizontalAlignment::center, 0,
               {Text::verbatim(figure)
                    .font(Font::system(24, FontWeight::bold, FontDesign::rounded))
                    .minimumScaleFactor(0.6)
                    .lineLimit(1),
                Text("ккал").font(Font::system(10)).foregroundColor(kDim)}),
    });
}

View bar(const std::string& title, int eaten, int goal, Color color) {
    double fraction = static_cast<double>(eaten) / goal;
    return VStack(
        HorizontalAlignment::leading, 4,
        {HStack({Text::verbatim(title).font(Font::caption2()).foregroundColor(kDim), Spacer(),
                 Text(LocalizedStringKey::interpolating("", eaten, " / ", goal, " г"))
                     .font(Font::caption2().weight(FontWeight::semibold))}),
         View(GeometryReader([color, fraction](Size size) -> View {
             return ZStack(
                 Alignment::leading,
                 {Capsule().fill(kTrack),
                  View(Capsule().fill(color)).frame(size.width * fraction, std::nullopt)});
         })).frame(std::nullopt, 6)});
}

View mediumWidget() {
    return HStack(VerticalAlignment::center, 18,
                  {ring(0.625, "750").frame(104, 104),
                   VStack(HorizontalAlignment::leading, 10,
                          {bar("Белки", 45, 120, Color::sRGB(0.2, 0.62, 0.86)),
                           bar("Жиры", 30, 70, Color::sRGB(0.9, 0.78, 0.2)),
                           bar("Углеводы", 200, 250, Color::sRGB(0.2, 0.72, 0.55))})
                       .frame(FlexibleFrame{.maxWidth = std::numeric_limits<double>::infinity(),
                                            .alignment = Alignment::leading})})
        .padding(16);
}

RenderRequest mediumRequest() {
    RenderRequest request{.canvas = {338, 158}, .scale = 3};
    request.content = Rect{16, 16, 306, 126};
    request.backdrop = [](Canvas& canvas, const LayoutResult&) {
        Rect all{0, 0, 338, 158};
        canvas.fillRoundedRect(all, 22, Color::sRGB(0.07, 0.07, 0.09));
        canvas.clipRoundedRect(all, 22);
    };
    return request;
}

void BM_LayoutMedium(benchmark::State& state) {
    const View tree = mediumWidget();
    for (auto _ : state) {
        benchmark::DoNotOptimize(layout(tree, ProposedSize{306, 126}));
    }
}
BENCHMARK(BM_LayoutMedium)->Unit(benchmark::kMillisecond);

void BM_RenderMedium(benchmark::State& state) {
    const View tree = mediumWidget();
    const RenderRequest request = mediumRequest();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(tree, request));
    }
}
BENCHMARK(BM_RenderMedium)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_EncodeMediumPNG(benchmark::State& state) {
    const Bitmap image = render(mediumWidget(), mediumRequest()).image;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string png = encodePNG(image);
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeMediumPNG)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_RenderMediumSVG(benchmark::State& state) {
    const View tree = mediumWidget();
    const RenderRequest request = mediumRequest();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderSVG(tree, request));
    }
}
BENCHMARK(BM_RenderMediumSVG)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
