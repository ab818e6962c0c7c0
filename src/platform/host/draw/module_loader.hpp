// Modules beside the executable, loaded on first use so that requests which do not need them
// never map them or the libraries they link.
#pragma once

#include <filesystem>

namespace host {

// The running program's own file ("quillon-widgets" when the system cannot say).
std::filesystem::path thisProgram();

// Where an installed program's modules are, from its own folder.
inline constexpr const char* kInstalledModuleFolder = "../lib/quillon-widgets";

// Where the module `file` is loaded from: the program's own folder (a build), else
// kInstalledModuleFolder from there (an installation, wherever it was moved), else the bare name,
// which the dynamic loader looks up through the program's run path (a program of another
// project, linked against an installed host library that records where its modules are).
std::filesystem::path moduleFile(const char* file);

// Loads `file` (see moduleFile; never closed: what the module made lives until
// the process ends) and returns the table its exported function `symbol` returns: a
// standard-layout struct whose first member is the int `version`. Throws InputError naming the
// file when it cannot be loaded, has no such function, or its table is of another version (a
// module built from other sources than the program).
const void* loadModuleTable(const char* file, const char* symbol, int version);

}  // namespace host
