// The phone app's actions handed to a playback one at a time, in time order and in file order at
// one moment. A log is read whole before its first action is handed out, so that a bad line is
// refused before anything is played; it is sorted in runs of a bounded size, spilled to an unnamed
// temporary file and merged, so that memory is bounded by the run size and the longest line
// however many lines the log has. A log already in time order makes a single run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/playback/app_actions.hpp"

namespace host {

class AppActionSource {
  public:
    virtual ~AppActionSource() = default;
    // The next action, which lasts until pop(); none at the end.
    virtual const AppAction* peek() = 0;
    virtual void pop() = 0;
};

// Actions held in a list, sorted as a log's are.
class AppActionList final : public AppActionSource {
  public:
    explicit AppActionList(std::vector<AppAction> actions);
    const AppAction* peek() override;
    void pop() override;

  private:
    std::vector<AppAction> actions_;
    std::size_t next_ = 0;
};

class AppActionLog final : public AppActionSource {
  public:
    // FILE, or standard input for "-". `runBytes` bounds the actions held in memory at once.
    // Throws InputError naming the file and line for a line that is not an action.
    explicit AppActionLog(const std::string& path, std::size_t runBytes = std::size_t{8} << 20);
    ~AppActionLog() override;
    AppActionLog(const AppActionLog&) = delete;
    AppActionLog& operator=(const AppActionLog&) = delete;

    const AppAction* peek() override;
    void pop() override;

    // How many sorted runs were spilled (none when the log fitted in memory).
    std::size_t spilledRuns() const;

  private:
    struct Spill;
    void spill();

    std::vector<AppAction> held_;  // the run being read, or the whole log when it fitted
    std::size_t heldBytes_ = 0;
    std::size_t runBytes_;
    std::size_t next_ = 0;
    std::unique_ptr<Spill> spill_;
};

}  // namespace host
