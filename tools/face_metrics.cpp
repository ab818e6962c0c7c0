// Measures font files against the platform's rounded system face: figure height, figure
// advances, weight, and coverage of the texts the views draw. Prints one row per file.
//
//   build/face_metrics [--like FILE] [FILE...]
//       (no files: the faces scripts/setup.sh installs; --like: the yardstick of the shapes,
//       by default the standard face's bold)
//   tools/measure_faces.sh           (every candidate, installed for the measurement)
//
// What the platform's face is measured against, and where each number comes from:
// - Figure height 0.705 em: the system face's cap height, 1443 of 2048 units, as the public
//   font-metrics collection @capsizecss/metrics publishes it for the platform's system UI font;
//   its figures stand on the cap height, and the rounded design shares the standard design's
//   vertical metrics.
// - Figure advances: the platform documents only that its system font spaces figures
//   proportionally unless monospaced digits are asked for (its reference for the
//   monospaced-digit system font: "The system font uses proportional spacing"; the toolkit's
//   monospacedDigit() font modifier). No advance per figure is published, so the table
//   compares each face's figures, brought to the platform's figure height, with the toolkit's
//   standard face (Inter) brought to the same height: the rounded design keeps the standard
//   design's advances.
// - Weight at bold: no stem width is published either; the standard face's bold at the same
//   figure height is the yardstick again (stem of "1" and ink share of the figures), and so it
//   is for the figures' shapes ("like").
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPlatformFigureHeight = 1443.0 / 2048.0;
// Rendered this large, a pixel is a thousandth of an em: rounding is far below what the table
// shows.
constexpr int kPixelsPerEm = 1000;

// Every character a view draws, in either design, and the rest of the Russian alphabet, so that
// a face that covers these covers any text the views may show.
constexpr const char32_t* kTexts[] = {
    U"0123456789-\u2212\u2026 /%·",
    U"Калории осталось ккал г Белки Жиры Углеводы Б · Ж · У Калории и макросы за сегодня",
    U"АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя",
};

struct Row {
    std::string file;
    std::string name;
    int weightClass = 0;
    double figureHeight = 0;                                 // em: the flat-topped figures' top
    double capHeight = 0;                                    // em: "H"
    double minAdvance = 0, maxAdvance = 0, meanAdvance = 0;  // em, figures
    double stem = 0;                                         // em: "1" at half its height
    double ink = 0;   // share of the figures' boxes (advance x figure height) that is ink
    double like = 0;  // overlap of its figures' shapes with the yardstick's, 0 to 1
    int missing = 0;
    std::u32string missingChars;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The longest run of mostly-inked pixels in the row `fromTop` pixels below the bitmap's top.
int longestRun(const FT_Bitmap& bitmap, int row) {
    if (row < 0 || row >= static_cast<int>(bitmap.rows)) return 0;
    int best = 0, run = 0;
    const unsigned char* line = bitmap.buffer + row * bitmap.pitch;
    for (unsigned x = 0; x < bitmap.width; ++x) {
        run = line[x] >= 128 ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

double inkOf(const FT_Bitmap& bitmap) {
    double sum = 0;
    for (unsigned y = 0; y < bitmap.rows; ++y)
        for (unsigned x = 0; x < bitmap.width; ++x) sum += bitmap.buffer[y * bitmap.pitch + x];
    return sum / 255.0;
}

bool measure(FT_Library library, const std::string& file, Row& row) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return false;
    row.file = file;
    row.name = std::string(face->family_name ? face->family_name : "?") + " " +
               (face->style_name ? face->style_name : "");
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        row.weightClass = os2->usWeightClass;
    const double em = face->units_per_EM;

    auto bbox = [&](char32_t c, FT_BBox& box, double& advance) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
        FT_Outline_Get_BBox(&face->glyph->outline, &box);
        advance = face->glyph->metrics.horiAdvance / em;
        return true;
    };
    FT_BBox box;
    double advance = 0;
    std::vector<double> flatTops;
    for (char32_t c : {U'1', U'4', U'5', U'7'})
        if (bbox(c, box, advance)) flatTops.push_back(box.yMax / em);
    row.figureHeight = median(flatTops);
    if (bbox(U'H', box, advance)) row.capHeight = box.yMax / em;

    std::vector<double> advances;
    FT_Set_Pixel_Sizes(face, 0, kPixelsPerEm);
    double ink = 0, area = 0;
    for (char32_t c = U'0'; c <= U'9'; ++c) {
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) continue;
        const double glyphAdvance = face->glyph->linearHoriAdvance / 65536.0 / kPixelsPerEm;
        advances.push_back(glyphAdvance);
        ink += inkOf(face->glyph->bitmap) / (kPixelsPerEm * kPixelsPerEm);
        area += glyphAdvance * row.figureHeight;
        if (c == U'1') {
            // Half the figure height above the baseline, counted from the bitmap's top row.
            const int half =
                face->glyph->bitmap_top - static_cast<int>(row.figureHeight * kPixelsPerEm / 2);
            row.stem = longestRun(face->glyph->bitmap, half) / double(kPixelsPerEm);
        }
    }
    if (!advances.empty()) {
        row.minAdvance = *std::min_element(advances.begin(), advances.end());
        row.maxAdvance = *std::max_element(advances.begin(), advances.end());
        double sum = 0;
        for (double a : advances) sum += a;
        row.meanAdvance = sum / advances.size();
    }
    row.ink = area > 0 ? ink / area : 0;

    for (const char32_t* text : kTexts)
        for (const char32_t* c = text; *c != 0; ++c)
            if (FT_Get_Char_Index(face, *c) == 0 &&
                row.missingChars.find(*c) == std::u32string::npos) {
                row.missingChars.push_back(*c);
                ++row.missing;
            }
    FT_Done_Face(face);
    return true;
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A figure's ink drawn so its face's figures are kShapeHeight pixels tall, its baseline on row
// kShapeBaseline and its ink centred on column kShapeSize / 2: shapes of two faces laid over
// each other whatever their sizes and advances.
constexpr int kShapeSize = 400;
constexpr int kShapeHeight = 200;
constexpr int kShapeBaseline = 300;
using Shape = std::vector<bool>;

std::vector<Shape> figureShapes(FT_Library library, const std::string& file, double figureHeight) {
    std::vector<Shape> shapes;
    FT_Face face = nullptr;
    if (figureHeight <= 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) return shapes;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(kShapeHeight / figureHeight + 0.5));
    for (char32_t c = U'0'; c <= U'9'; ++c) {
        Shape shape(kShapeSize * kShapeSize, false);
        if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int left = kShapeSize / 2 - static_cast<int>(bitmap.width) / 2;
            const int top = kShapeBaseline - face->glyph->bitmap_top;
            for (unsigned y = 0; y < bitmap.rows; ++y)
                for (unsigned x = 0; x < bitmap.width; ++x) {
                    const int row = top + static_cast<int>(y);
                    const int column = left + static_cast<int>(x);
                    if (row >= 0 && row < kShapeSize && column >= 0 && column < kShapeSize)
                        shape[row * kShapeSize + column] =
                            bitmap.buffer[y * bitmap.pitch + x] >= 128;
                }
        }
        shapes.push_back(std::move(shape));
    }
    FT_Done_Face(face);
    return shapes;
}

// Ink in both over ink in either, averaged over the figures.
double overlap(const std::vector<Shape>& a, const std::vector<Shape>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::size_t both = 0, either = 0;
        for (std::size_t p = 0; p < a[i].size(); ++p) {
            both += a[i][p] && b[i][p];
            either += a[i][p] || b[i][p];
        }
        sum += either > 0 ? static_cast<double>(both) / either : 0;
    }
    return sum / a.size();
}

// The faces the set-up installs: the standard design's and the rounded design's.
std::vector<std::string> installedFiles() {
    std::vector<std::string> files;
    for (const char* folder :
         {"/usr/share/fonts/opentype/inter", "/usr/local/share/fonts/truetype/nunito"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            const bool font = name.ends_with(".ttf") || name.ends_with(".otf");
            if (font && name.find("Italic") == std::string::npos &&
                name.find("Display") == std::string::npos)
                files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files(argv + 1, argv + argc);
    std::string yardstick = "/usr/share/fonts/opentype/inter/Inter-Bold.otf";
    if (files.size() >= 2 && files[0] == "--like") {
        yardstick = files[1];
        files.erase(files.begin(), files.begin() + 2);
    }
    if (files.empty()) files = installedFiles();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return 1;
    Row standard;
    std::vector<Shape> standardShapes;
    if (measure(library, yardstick, standard))
        standardShapes = figureShapes(library, yardstick, standard.figureHeight);

    std::printf(
        "Ems; @: brought to the platform's figure height (%.3f em); like: overlap of the\n"
        "figures with %s's at the same height (1: the same shapes); missing: characters\n"
        "the views draw that the face lacks.\n\n",
        kPlatformFigureHeight, standard.name.c_str());
    std::printf("%-28s %4s %6s %6s %6s %6s %6s %4s | %6s %6s %6s %6s | %s\n", "face", "wght",
                "figH", "capH", "adv<", "adv>", "adv~", "tab", "adv~@", "stem@", "ink", "like",
                "missing");
    std::printf("%-28s %4s %6.3f %6.3f %6s %6s %6s %4s | %6s %6s %6s %6s | %s\n",
                "platform rounded (published)", "", kPlatformFigureHeight, kPlatformFigureHeight,
                "-", "-", "-", "no", "-", "-", "-", "-", "-");
    int status = 0;
    for (const std::string& file : files) {
        Row row;
        if (!measure(library, file, row)) {
            std::fprintf(stderr, "%s: not a font FreeType reads\n", file.c_str());
            status = 1;
            continue;
        }
        row.like = overlap(figureShapes(library, file, row.figureHeight), standardShapes);
        // Drawn at the size that puts its figures at the platform's height.
        const double scale = row.figureHeight > 0 ? kPlatformFigureHeight / row.figureHeight : 0;
        std::printf(
            "%-28s %4d %6.3f %6.3f %6.3f %6.3f %6.3f %4s | %6.3f %6.3f %6.3f %6.3f | %d %s\n",
            row.name.substr(0, 28).c_str(), row.weightClass, row.figureHeight, row.capHeight,
            row.minAdvance, row.maxAdvance, row.meanAdvance,
            row.maxAdvance - row.minAdvance < 1e-6 ? "yes" : "no", row.meanAdvance * scale,
            row.stem * scale, row.ink, row.like, row.missing, utf8(row.missingChars).c_str());
    }
    FT_Done_FreeType(library);
    return status;
}
