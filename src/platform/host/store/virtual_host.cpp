#include "platform/host/store/virtual_host.hpp"

#include <cstdlib>

#include "platform/foundation/user_defaults.hpp"
#include "platform/host/cli/cli.hpp"

namespace host {

TemporaryContainer::TemporaryContainer(const std::string& suite) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "quillon-host-XXXXXX").string();
    if (ec) pattern = "/tmp/quillon-host-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw InputError("cannot create a temporary container");
    path_ = pattern;
    plist_ = foundation::UserDefaults::plistPath(path_, suite);
}

TemporaryContainer::~TemporaryContainer() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace host
