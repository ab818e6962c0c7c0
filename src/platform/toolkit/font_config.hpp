// The toolkit's own font configuration: the two families it draws with and nothing else.
#pragma once

#include <string>

typedef struct _FcConfig FcConfig;

namespace toolkit::detail {

// Built once per process and kept to its end. Faces come from their package folders through a
// font cache of the program's own (see fontCacheFolder), so a process does not open and scan
// every face; a family whose folder holds none is looked up through the machine's
// configuration. A family found nowhere shows up as a wrong face, never as a substitute. It is
// made the process's default configuration too, so call it before creating a font map.
FcConfig* privateFontConfig();

// Where the font cache is kept: $XDG_CACHE_HOME/quillon-widgets/fontconfig, else
// ~/.cache/quillon-widgets/fontconfig; empty when neither is known. The cache is written on
// first use and rebuilt when a font folder changes; where it cannot be written, the faces are
// scanned on every start.
std::string fontCacheFolder();

}  // namespace toolkit::detail
