// A medium widget at 3x as the host draws it (layout, drawing, PNG encoding), each step on its
// own, and the PNG encoder's choices on the recorded pictures. Run from the project folder.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/draw/screens.hpp"
#include "platform/toolkit/bitmap.hpp"
#include "platform/toolkit/render.hpp"
#include "platform/toolkit/view.hpp"
#include "platform/widgetkit/widget_family.hpp"

namespace {

using namespace toolkit;

// The least time of the repetitions: on a shared machine the nearest to the unloaded figure.
double least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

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

// The host's whole path for one picture: what `render --format png` does after the view is made.
void BM_HostDrawMediumPNG(benchmark::State& state) {
    const View tree = mediumWidget();
    host::DrawOptions options;
    options.scale = 3;
    std::size_t bytes = 0;
    for (auto _ : state) {
        host::Picture picture =
            host::drawWidget(tree, widgetkit::WidgetFamily::systemMedium(), options);
        bytes = picture.bytes.size();
        benchmark::DoNotOptimize(picture);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HostDrawMediumPNG)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();

void BM_RenderMedium(benchmark::State& state) {
    const View tree = mediumWidget();
    const RenderRequest request = mediumRequest();
    for (auto _ : state) {
        benchmark::DoNotOptimize(render(tree, request));
    }
}
BENCHMARK(BM_RenderMedium)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();

// Argument: the compressor (0 the picture compressor, the default; 1 libdeflate at level 1).
void BM_EncodeMediumPNG(benchmark::State& state) {
    const Bitmap image = render(mediumWidget(), mediumRequest()).image;
    const PNGOptions options{.compressor = static_cast<PNGCompressor>(state.range(0))};
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string png = encodePNG(image, options);
        bytes = png.size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeMediumPNG)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("compressor")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();

void BM_RenderMediumSVG(benchmark::State& state) {
    const View tree = mediumWidget();
    const RenderRequest request = mediumRequest();
    for (auto _ : state) {
        benchmark::DoNotOptimize(renderSVG(tree, request));
    }
}
BENCHMARK(BM_RenderMediumSVG)->Unit(benchmark::kMillisecond);

// The pictures the encoder is chosen on: the 3x medium widget and every recorded picture (each
// widget family and live-activity presentation at 2x).
const std::vector<Bitmap>& pictures() {
    static const std::vector<Bitmap> all = [] {
        std::vector<Bitmap> images{render(mediumWidget(), mediumRequest()).image};
        for (const auto& entry : std::filesystem::directory_iterator("tests/golden")) {
            if (entry.path().extension() != ".png") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            images.push_back(decodePNG(std::string(std::istreambuf_iterator<char>(in), {})));
        }
        return images;
    }();
    return all;
}

void encodeAll(benchmark::State& state, const std::function<std::string(const Bitmap&)>& encode) {
    const std::vector<Bitmap>& images = pictures();
    std::size_t bytes = 0, mediumBytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const Bitmap& image : images) {
            const std::string png = encode(image);
            if (&image == &images.front()) mediumBytes = png.size();
            bytes += png.size();
        }
    }
    state.counters["pictures"] = static_cast<double>(images.size());
    state.counters["all_bytes"] = static_cast<double>(bytes);
    state.counters["medium3x_bytes"] = static_cast<double>(mediumBytes);
}

// Arguments: filter (0 none, 1 sub, 2 up), compressor (0 the picture compressor, 1 libdeflate)
// and libdeflate's level.
void BM_EncodeChoices(benchmark::State& state) {
    const PNGOptions options{static_cast<PNGFilter>(state.range(0)),
                             static_cast<int>(state.range(2)),
                             static_cast<PNGCompressor>(state.range(1))};
    encodeAll(state, [&](const Bitmap& image) { return encodePNG(image, options); });
}
BENCHMARK(BM_EncodeChoices)
    ->ArgsProduct({{0, 1, 2}, {0}, {1}})
    ->ArgsProduct({{0, 1, 2}, {1}, {1, 2, 4, 6}})
    ->ArgNames({"filter", "compressor", "level"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();

// The same pictures through libpng with zlib, for comparison: `filter` is a PNG_FILTER_* mask.
// Sub at level 1 is the encoder this one replaced.
void BM_EncodeLibpng(benchmark::State& state) {
    const int filter = static_cast<int>(state.range(0));
    const int level = static_cast<int>(state.range(1));
    encodeAll(state, [&](const Bitmap& image) {
        std::string out;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &out,
            [](png_structp p, png_bytep data, png_size_t n) {
                static_cast<std::string*>(png_get_io_ptr(p))
                    ->append(reinterpret_cast<char*>(data), n);
            },
            nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                     static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, level);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
        png_write_info(png, info);
        std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 4);
        for (int y = 0; y < image.height; ++y) {
            // The straight colours as the encoder before this one made them, row by row.
            const std::uint32_t* from =
                image.pixels.data() + static_cast<std::size_t>(y) * image.width;
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t value = from[x], alpha = value >> 24;
                png_byte* to = row.data() + 4 * x;
                for (int c = 0; c < 3; ++c) {
                    const std::uint32_t channel = (value >> (16 - 8 * c)) & 0xFF;
                    to[c] = alpha == 255 ? static_cast<png_byte>(channel)
                            : alpha == 0
                                ? 0
                                : static_cast<png_byte>((channel * 255 + alpha / 2) / alpha);
                }
                to[3] = static_cast<png_byte>(alpha);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        return out;
    });
}
BENCHMARK(BM_EncodeLibpng)
    ->Args({PNG_FILTER_SUB, 1})
    ->Args({PNG_FILTER_NONE, 1})
    ->ArgNames({"filter", "level"})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", least)
    ->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
