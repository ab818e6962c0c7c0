// The host played apart from the machine: a clock it sets itself and a temporary app-group
// container, each handed to requests as part of their platform context.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/date.hpp"

namespace host {

// A clock the host moves itself; every copy of clock() reads the current setting.
class VirtualClock {
  public:
    VirtualClock() : now_(std::make_shared<foundation::Date>()) {}
    void set(foundation::Date at) { *now_ = at; }
    std::function<foundation::Date()> clock() const {
        return [now = now_] { return *now; };
    }

  private:
    std::shared_ptr<foundation::Date> now_;
};

// A fresh, empty app-group container, removed when it goes. Throws InputError when it cannot be
// made.
class TemporaryContainer {
  public:
    explicit TemporaryContainer(const std::string& suite);
    ~TemporaryContainer();
    TemporaryContainer(const TemporaryContainer&) = delete;
    TemporaryContainer& operator=(const TemporaryContainer&) = delete;
    // The container root, and the suite's property list inside it.
    const std::filesystem::path& root() const { return path_; }
    const std::filesystem::path& plist() const { return plist_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path plist_;
};

}  // namespace host
