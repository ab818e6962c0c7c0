#include "platform/host/output/progress.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

std::string duration(double seconds) {
    const long s = std::lround(seconds);
    if (s < 60) return std::to_string(s) + " s";
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

}  // namespace

Progress::Progress(std::ostream& err, std::string what, std::size_t total, bool forced,
                   std::string unit)
    : err_(err),
      what_(std::move(what)),
      unit_(unit.empty() ? unit : " " + unit),
      total_(total),
      terminal_(!forced && &err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
      plain_(forced),
      start_(Clock::now()),
      lastDrawn_(start_) {}

Progress::~Progress() {
    finish();
}

std::string Progress::line() const {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    const double rate = elapsed > 0 ? static_cast<double>(done_) / elapsed : 0;
    char rateText[32];
    std::snprintf(rateText, sizeof rateText, "%.1f", rate);
    std::string out = what_ + ": " + std::to_string(done_) + "/" + std::to_string(total_) + unit_ +
                      " (" + std::to_string(total_ ? done_ * 100 / total_ : 100) + "%) · " +
                      rateText + " per s";
    if (rate > 0 && done_ < total_)
        out += " · " + duration(static_cast<double>(total_ - done_) / rate) + " left";
    return out;
}

void Progress::step() {
    advanceTo(done_ + 1);
}

void Progress::advanceTo(std::size_t done) {
    if (done <= done_) return;
    done_ = done;
    if (plain_) {
        // One line at each tenth reached, however many a step crosses.
        if (total_ == 0 || done_ * 10 < nextTenth_ * total_) return;
        while (nextTenth_ <= 10 && done_ * 10 >= nextTenth_ * total_) ++nextTenth_;
        err_ << line() << "\n" << std::flush;
        return;
    }
    if (!terminal_) return;
    const auto now = Clock::now();
    if (now - start_ < std::chrono::seconds(1) || now - lastDrawn_ < std::chrono::milliseconds(100))
        return;
    lastDrawn_ = now;
    shown_ = true;
    err_ << "\r\033[K" << line() << std::flush;
}

void Progress::finish() {
    if (!shown_) return;
    shown_ = false;
    err_ << "\r\033[K" << std::flush;
}

}  // namespace host
