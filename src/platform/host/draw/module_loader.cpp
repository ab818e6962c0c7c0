#include "platform/host/draw/module_loader.hpp"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/cli/cli.hpp"

namespace host {

std::filesystem::path thisProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("quillon-widgets") : self;
}

std::filesystem::path moduleFile(const char* file) {
    const std::filesystem::path folder = thisProgram().parent_path();
    std::error_code ec;
    for (const auto& candidate :
         {folder / file, (folder / kInstalledModuleFolder / file).lexically_normal()})
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    return file;
}

const void* loadModuleTable(const char* file, const char* symbol, int version) {
    const std::string path = moduleFile(file).string();
    // Lazy: of the module's few hundred imported functions a request calls a fraction, and each
    // one bound at load is a symbol search through every library the module maps. The module is
    // built with the program (its table's version says so), so nothing it calls is missing.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) throw InputError(std::string("cannot load ") + file + ": " + dlerror());
    void* address = dlsym(module, symbol);
    if (address == nullptr) throw InputError(path + " has no " + symbol);
    using TableFunction = const void* (*)();
    TableFunction function;
    std::memcpy(&function, &address, sizeof function);
    const void* table = function();
    if (table == nullptr || *static_cast<const int*>(table) != version)
        throw InputError(path + " was built from other sources than this program");
    return table;
}

}  // namespace host
