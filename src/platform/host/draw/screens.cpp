#include "platform/host/draw/screens.hpp"

#include <filesystem>
#include <fstream>

#include "platform/host/cli/cli.hpp"
#include "platform/host/output/file_io.hpp"

namespace host {

namespace {

// The lock screen's banner leaves 11 points on each side: 371 on a 393-point screen and 408 on
// a 430-point one in the guidelines' Live Activities figures; the other widths follow that rule.
constexpr double kBannerInset = 22;
// StandBy shows two small widgets side by side across the landscape screen; each fills the
// screen's height less this inset above and below. The platform publishes no size: see the
// layout notes for the model.
constexpr double kStandByInset = 32;

}  // namespace

// Widget sizes from the platform's human interface guidelines (Widgets, Specifications: the
// table of sizes by screen dimensions, portrait), small, medium, large, then the circular and
// rectangular accessories; the island sizes from its Live Activities specifications (compact
// leading/trailing 52.33 and 62.33 points wide, the whole island 230 and 250). Only the 393x852
// and 430x932 classes have a Dynamic Island; on the others a live activity shows on the lock
// screen alone. Those two are also the classes of the phones with an always-on display.
const std::vector<Device>& devices() {
    static const std::vector<Device> all = [] {
        struct Row {
            const char* name;
            double w, h, scale, small, mediumW, largeH, circular, rectW, rectH;
            bool island;
            double slot, islandW;
            bool alwaysOn;
        };
        const Row rows[] = {
            {"6.1-island", 393, 852, 3, 158, 338, 354, 72, 160, 72, true, 52.33, 230, true},
            {"6.7-island", 430, 932, 3, 170, 364, 382, 76, 172, 76, true, 62.33, 250, true},
            {"6.7", 428, 926, 3, 170, 364, 382, 76, 172, 76, false, 0, 0, false},
            {"6.5", 414, 896, 3, 169, 360, 379, 76, 160, 72, false, 0, 0, false},
            {"5.5", 414, 736, 3, 157, 348, 351, 76, 170, 76, false, 0, 0, false},
            {"6.1", 390, 844, 3, 158, 338, 354, 72, 160, 72, false, 0, 0, false},
            {"5.8", 375, 812, 3, 155, 329, 345, 72, 157, 72, false, 0, 0, false},
            {"5.4", 360, 780, 3, 155, 329, 345, 72, 157, 72, false, 0, 0, false},
            {"4.7", 375, 667, 2, 148, 321, 324, 68, 153, 68, false, 0, 0, false},
        };
        std::vector<Device> list;
        for (const Row& r : rows) {
            list.push_back(Device{r.name,
                                  {r.w, r.h},
                                  r.scale,
                                  {r.small, r.small},
                                  {r.mediumW, r.small},
                                  {r.mediumW, r.largeH},
                                  {r.circular, r.circular},
                                  {r.rectW, r.rectH},
                                  r.island,
                                  r.w - kBannerInset,
                                  r.slot,
                                  r.islandW,
                                  r.alwaysOn});
        }
        return list;
    }();
    return all;
}

toolkit::Size standBySize(const Device& device) {
    const double side = device.screen.width - 2 * kStandByInset;
    return {side, side};
}

const Device& defaultDevice() {
    return devices().front();
}

std::string screenName(const Device& device) {
    auto whole = [](double v) { return std::to_string(static_cast<int>(v)); };
    return whole(device.screen.width) + "x" + whole(device.screen.height);
}

const Device* deviceNamed(const std::string& name) {
    for (const auto& d : devices())
        if (d.name == name || screenName(d) == name) return &d;
    return nullptr;
}

std::string deviceNames() {
    std::string names;
    for (const auto& d : devices())
        names += (names.empty() ? "" : ", ") + d.name + " (" + screenName(d) + ")";
    return names;
}

const char* fileExtension(ImageFormat format) {
    return format == ImageFormat::svg ? ".svg" : ".png";
}

void savePicture(const std::string& path, const Picture& picture) {
    if (!picture.wrongFaces.empty())
        throw InputError(
            "text drawn in a face other than the one chosen: " + picture.wrongFaces.front() +
            " (are the fonts from scripts/setup.sh installed?)");
    writeOutput(path, picture.bytes);
}

void writeOutput(const std::string& path, const std::string& bytes) {
    // Written aside and renamed: a failure leaves the previous file as it was.
    std::error_code ec;
    const std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    replaceFile(p, bytes);
}

}  // namespace host
