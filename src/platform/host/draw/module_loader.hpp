// Modules beside the executable, loaded on first use so that requests which do not need them
// never map them or the libraries they link.
#pragma once

#include <filesystem>

namespace host {

// The running program's own file ("quillon-widgets" when the system cannot say).
std::filesystem::path thisProgram();

// Loads `file` from the program's own folder (never closed: what the module made lives until
// the process ends) and returns the table its exported function `symbol` returns: a
// standard-layout struct whose first member is the int `version`. Throws InputError naming the
// file when it cannot be loaded, has no such function, or its table is of another version (a
// module built from other sources than the program).
const void* loadModuleTable(const char* file, const char* symbol, int version);

}  // namespace host
