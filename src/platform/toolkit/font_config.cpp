#include "platform/toolkit/font_config.hpp"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace toolkit::detail {

namespace {

// Where the set-up puts the two families: Inter from Debian's package, Nunito from the npm
// package scripts/setup.sh installs.
constexpr const char* kInterFolder = "/usr/share/fonts/opentype/inter";
constexpr const char* kMachineNunitoFolder = "/usr/local/share/fonts/truetype/nunito";

// An installation's own fonts, from the folder of the library holding this code (its modules'
// folder, lib/quillon-widgets): share/quillon-widgets/fonts of the same prefix.
constexpr const char* kInstalledFontFolder = "../../share/quillon-widgets/fonts";

const char kThisLibrary = 0;

std::string installedFontFolder() {
    Dl_info info{};
    if (dladdr(&kThisLibrary, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    const auto self = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    const auto folder = (self.parent_path() / kInstalledFontFolder).lexically_normal();
    return std::filesystem::is_directory(folder, ec) ? folder.string() : std::string();
}

struct PackagedFamily {
    const char* family;
    std::string folder;
};

// Nunito from the installation's own folder when there is one, so that an installed program
// draws with the faces it was installed with, wherever it was moved.
std::vector<PackagedFamily> packagedFonts() {
    std::string nunito = installedFontFolder();
    if (nunito.empty()) nunito = kMachineNunitoFolder;
    return {{"Inter", kInterFolder}, {"Nunito", nunito}};
}

// Upright faces only: the toolkit draws no italics, and the display cut is a separate family.
bool wantedFace(std::string_view file) {
    const auto slash = file.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return name.find("Italic") == std::string_view::npos &&
           name.find("InterDisplay") == std::string_view::npos;
}

// The same rule for faces read from a folder or its cache, as the configuration states it.
constexpr std::string_view kRejectedFaces =
    "<selectfont><rejectfont><glob>*/*Italic*</glob><glob>*/InterDisplay*</glob></rejectfont>"
    "</selectfont>";

bool holdsWantedFace(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && wantedFace(entry.path().string())) return true;
    return false;
}

std::string xmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Looks the family up through the machine's own font configuration.
void addSystemFamily(FcConfig* own, const char* family) {
    FcConfig* system = FcInitLoadConfigAndFonts();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(system, pattern, objects);
    for (int i = 0; found != nullptr && i < found->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            wantedFace(reinterpret_cast<const char*>(file)))
            FcConfigAppFontAddFile(own, file);
    }
    if (found != nullptr) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(system);
}

// Adds the family's upright faces one by one: each file is opened and scanned.
void addPackagedFiles(FcConfig* own, const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string file = entry.path().string();
        if (entry.is_regular_file(ec) && wantedFace(file))
            FcConfigAppFontAddFile(own, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
}

// Whether fontconfig can keep its caches in `folder`, which is created if missing. (Without a
// folder it can write to, fontconfig complains on every start.)
bool writableFolder(const std::string& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return !ec && access(folder.c_str(), W_OK) == 0;
}

// The package folders through the cache: each folder's cache is read when it is as new as the
// folder; otherwise the folder is scanned once and its cache written for the next process.
FcConfig* cachedConfig(const std::string& cache, const std::vector<PackagedFamily>& fonts) {
    std::string xml = "<fontconfig>";
    xml += kRejectedFaces;
    xml += "<cachedir>" + xmlEscaped(cache) + "</cachedir>";
    for (const auto& [family, folder] : fonts)
        if (holdsWantedFace(folder)) xml += "<dir>" + xmlEscaped(folder) + "</dir>";
    xml += "</fontconfig>";
    FcConfig* own = FcConfigCreate();
    if (FcConfigParseAndLoadFromMemory(own, reinterpret_cast<const FcChar8*>(xml.c_str()),
                                       FcFalse) == FcTrue &&
        FcConfigBuildFonts(own) == FcTrue)
        return own;
    FcConfigDestroy(own);
    return nullptr;
}

// Nothing but the two families, so that no other face installed on a machine can change a
// render. The machine's whole configuration is not loaded: it would cost the process several
// megabytes it keeps.
FcConfig* makePrivateConfig() {
    const std::string cache = fontCacheFolder();
    const auto fonts = packagedFonts();
    FcConfig* own = writableFolder(cache) ? cachedConfig(cache, fonts) : nullptr;
    if (own == nullptr) {
        // No cache to keep: the folders are scanned into one that lasts only while the
        // configuration is built, in a folder of this process's own.
        std::string folder =
            (std::filesystem::temp_directory_path() / "quillon-fonts-XXXXXX").string();
        if (mkdtemp(folder.data()) != nullptr) {
            own = cachedConfig(folder, fonts);
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    }
    const bool cached = own != nullptr;
    if (!cached) own = FcConfigCreate();
    for (const auto& [family, folder] : fonts) {
        if (!holdsWantedFace(folder))
            addSystemFamily(own, family);
        else if (!cached)
            addPackagedFiles(own, folder);
    }
    return own;
}

// Destroyed at exit after the font maps that hold it: fontconfig stores its pointers encoded,
// so a leak checker cannot see that a config kept for the whole run is still reachable. It is
// the process's default configuration by then too, so an empty one takes that place first and
// releases fontconfig's own reference.
struct OwnedConfig {
    FcConfig* config;
    ~OwnedConfig() {
        if (FcConfigGetCurrent() == config) FcConfigSetCurrent(FcConfigCreate());
        FcConfigDestroy(config);
    }
};

}  // namespace

std::string fontCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/quillon-widgets/fontconfig";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.cache/quillon-widgets/fontconfig";
    return {};
}

FcConfig* privateFontConfig() {
    static const OwnedConfig owned{[] {
        FcConfig* config = makePrivateConfig();
        // Also the process's default configuration: whatever asks fontconfig without naming a
        // configuration (Pango's font map initialises one in a thread of its own) then finds
        // this one, instead of loading the machine's whole configuration and every cache.
        FcConfigSetCurrent(config);
        return config;
    }()};
    return owned.config;
}

}  // namespace toolkit::detail
