// picture-compare: a reference picture the platform drew against the picture our toolkit drew of
// the same view; prints the figures as JSON.
#include <CLI/CLI.hpp>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/fidelity/picture_compare.hpp"
#include "tools/fidelity/picture_file.hpp"

namespace {

constexpr int kCompared = 0, kBadPicture = 1, kUsage = 2;

std::string oneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

toolkit::Bitmap readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fidelity::PictureError(path + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in.good() && !in.eof()) throw fidelity::PictureError(path + ": cannot be read");
    return fidelity::readPicture(bytes.str(), path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app(
        "Compares a reference picture with a candidate picture of the same view: the "
        "share of pixels within tolerance, the mean SSIM, and each shape's and text "
        "line's offset in points. Prints JSON.",
        "picture-compare");
    app.footer(
        "Exit status: 0 when compared, 1 for a picture that cannot be read, is larger than "
        "any the host draws, or is of another size in points than the other, 2 for a "
        "usage error.");
    std::string referencePath, candidatePath, markedPath;
    fidelity::Options options;
    app.add_option("REFERENCE", referencePath, "the reference PNG")->required();
    app.add_option("CANDIDATE", candidatePath, "the candidate PNG")->required();
    app.add_option("--reference-scale", options.referenceScale, "the reference's pixels per point")
        ->capture_default_str()
        ->check(CLI::Range(0.25, 16.0));
    app.add_option("--candidate-scale", options.candidateScale, "the candidate's pixels per point")
        ->capture_default_str()
        ->check(CLI::Range(0.25, 16.0));
    app.add_option("--tolerance", options.tolerance,
                   "how far a channel may differ, 0 to 255, for a pixel to count as the same")
        ->capture_default_str()
        ->check(CLI::Range(0, 255));
    app.add_option("--marked", markedPath,
                   "also write a PNG of both pictures side by side with each element's reference "
                   "box (magenta) and candidate box (green)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kCompared;
    } catch (const CLI::ParseError& e) {
        std::cerr << "picture-compare: " << oneLine(e.what()) << "\n"
                  << "Run with --help for more information.\n";
        return kUsage;
    }

    try {
        const toolkit::Bitmap reference = readFile(referencePath);
        const toolkit::Bitmap candidate = readFile(candidatePath);
        fidelity::Figures figures;
        try {
            figures = fidelity::comparePictures(reference, candidate, options);
        } catch (const fidelity::PictureError& e) {
            throw fidelity::PictureError(referencePath + " and " + candidatePath + ": " + e.what());
        }
        if (!markedPath.empty()) {
            const std::string png =
                toolkit::encodePNG(fidelity::markedPicture(reference, candidate, figures, options));
            std::ofstream out(markedPath, std::ios::binary);
            out << png;
            out.close();
            if (!out) throw fidelity::PictureError(markedPath + ": cannot be written");
        }
        std::cout << fidelity::toJson(figures).dump(2) << "\n";
        return kCompared;
    } catch (const std::exception& e) {
        std::cerr << "picture-compare: " << oneLine(e.what()) << "\n";
        return kBadPicture;
    }
}
