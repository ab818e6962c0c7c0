// A process that loads the drawing libraries and does nothing else: the least a process that
// draws can cost, for scripts/process_bench.sh to compare a render against.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <libdeflate.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>
#include <png.h>

#include <cstdio>

int main(int argc, char**) {
    // One call into each library keeps it among the program's needs whatever the linker's
    // defaults; none of them is made unless asked, so the process only loads and relocates.
    if (argc > 1) {
        std::printf("%d %s %d %u %p %p\n", cairo_version(), pango_version_string(), FcGetVersion(),
                    png_access_version_number(), reinterpret_cast<void*>(&pango_cairo_font_map_new),
                    reinterpret_cast<void*>(&libdeflate_alloc_compressor));
        std::printf("%p\n", reinterpret_cast<void*>(&pango_fc_font_map_set_config));
    }
    return 0;
}
