// The host played apart from the machine: a clock it sets itself and a temporary app-group
// container, each put back when it goes. Used by every command that plays the host over time or
// writes as the phone app.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/foundation/date.hpp"

namespace host {

// The platform reads time only through the clock the host installs; the real clock is put back
// afterwards.
class VirtualClock {
  public:
    VirtualClock();
    ~VirtualClock();
    VirtualClock(const VirtualClock&) = delete;
    VirtualClock& operator=(const VirtualClock&) = delete;
    void set(foundation::Date at) { *now_ = at; }

  private:
    std::shared_ptr<foundation::Date> now_;
};

// A fresh, empty app-group container; the host's own root is put back and the folder removed
// afterwards. Throws InputError when it cannot be made.
class TemporaryContainer {
  public:
    explicit TemporaryContainer(const std::string& suite);
    ~TemporaryContainer();
    TemporaryContainer(const TemporaryContainer&) = delete;
    TemporaryContainer& operator=(const TemporaryContainer&) = delete;
    // The suite's property list inside the container.
    const std::filesystem::path& plist() const { return plist_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    std::filesystem::path plist_;
};

}  // namespace host
