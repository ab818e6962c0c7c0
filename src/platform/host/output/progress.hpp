// Progress of a long run on stderr: on a terminal, one line that updates in place once the run
// has taken a second (done and total, rate, time left); with --progress, plain lines at every
// tenth, for logs. Nothing goes to the standard output.
#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace host {

class Progress {
  public:
    // `what` names the run ("verify"); `forced` is --progress; `unit` follows the total ("s").
    // Shows nothing unless `err` is the process's stderr on a terminal, or `forced`.
    Progress(std::ostream& err, std::string what, std::size_t total, bool forced,
             std::string unit = "");
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more done; called from one thread.
    void step();
    // `done` done so far (never fewer than before).
    void advanceTo(std::size_t done);
    // Clears the updating line (the destructor does too).
    void finish();

  private:
    std::string line() const;

    std::ostream& err_;
    std::string what_, unit_;
    std::size_t total_, done_ = 0;
    bool terminal_, plain_;
    bool shown_ = false;
    std::size_t nextTenth_ = 1;
    std::chrono::steady_clock::time_point start_, lastDrawn_;
};

}  // namespace host
