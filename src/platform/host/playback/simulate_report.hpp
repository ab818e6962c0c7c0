// simulate's report, written as the playback goes: a JSON line for each event as it happens, the
// pictures of each request drawn a batch at a time on every core and named in its line, then the
// summary and the filmstrip page. What it keeps is bounded by the pictures and the page, not by
// the number of the app's actions.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/playback/timeline_playback.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host {

struct SimulateDrawing {
    std::filesystem::path dir;  // where pictures and page are drawn
    std::vector<widgetkit::WidgetFamily> families;
    RequestSettings settings;
    DrawOptions options;
    std::string index;  // where the page ends up, as printed
    std::size_t maxPictures = 2000;
    bool progress = false;  // --progress
};

// The stale spans as --fail-on-stale judges them.
struct StaleFigures {
    std::size_t longer = 0;  // longer than the limit
    double longest = 0;
};

class SimulateReport {
  public:
    // `staleLimit`: --fail-on-stale's seconds.
    SimulateReport(const playback::Span& span, std::ostream& out, std::ostream& err,
                   std::string program, Executor& executor,
                   const widgetkit::HostStaticWidget& widget,
                   std::optional<SimulateDrawing> drawing, std::optional<double> staleLimit);
    ~SimulateReport();
    SimulateReport(const SimulateReport&) = delete;
    SimulateReport& operator=(const SimulateReport&) = delete;

    // The event just played; for a request, where its entry came from.
    void add(const playback::Event& event, const RecordSource* source);
    // A stale span that has ended (or is still running at the end).
    void add(const playback::StaleSpan& span);
    // The lines still waiting for their pictures, the summary and the page.
    StaleFigures finish(const playback::Playback& played);

  private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace host
