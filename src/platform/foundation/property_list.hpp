// An owned libplist node, freed with its children when it goes; for the platform's own code that
// reads and writes property lists (the system never sees libplist).
#pragma once

#include <plist/plist.h>

#include <memory>

namespace foundation {

struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

}  // namespace foundation
