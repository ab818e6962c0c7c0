#include "platform/host/playback/action_log.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/host/cli/cli.hpp"
#include "platform/host/output/file_io.hpp"

namespace host {

namespace {

// Merging reads every run through a buffer of its own: this many runs at most, so that the
// buffers stay small beside the run being held.
constexpr std::size_t kMaxSpilledRuns = 1024;
constexpr std::size_t kRunReadBytes = 16 << 10;
// What one action costs in memory beyond its bytes, roughly.
constexpr std::size_t kActionOverhead = sizeof(AppAction) + 32;
// A spilled action: its moment, line, kind and the size of its bytes, then the bytes.
constexpr std::size_t kRecordHeader = 8 + 4 + 1 + 4;

bool before(const AppAction& a, const AppAction& b) {
    return a.at < b.at || (a.at == b.at && a.line < b.line);
}

template <class T>
void putRaw(std::string& out, T value) {
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    out.append(raw, sizeof value);
}

template <class T>
T getRaw(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

AppActionList::AppActionList(std::vector<AppAction> actions) : actions_(std::move(actions)) {}

const AppAction* AppActionList::peek() {
    return next_ < actions_.size() ? &actions_[next_] : nullptr;
}

void AppActionList::pop() {
    if (next_ < actions_.size()) ++next_;
}

struct AppActionLog::Spill {
    struct Run {
        std::uint64_t from = 0, to = 0;  // the bytes of the file not read yet
        std::string buffer;
        std::size_t at = 0;  // where the buffer's unread bytes begin
        AppAction head;
    };

    ScratchFile file;
    std::vector<Run> runs;
    AppAction last;                 // the last action written, which a run in order goes on from
    std::vector<std::size_t> heap;  // the runs that still have a head, the earliest on top

    // At least `need` unread bytes in the run's buffer; false at the run's end.
    bool fill(Run& run, std::size_t need) {
        while (run.buffer.size() - run.at < need) {
            if (run.from >= run.to) return false;
            run.buffer.erase(0, run.at);
            run.at = 0;
            const std::size_t want =
                std::min<std::size_t>(std::max(kRunReadBytes, need - run.buffer.size()),
                                      static_cast<std::size_t>(run.to - run.from));
            const std::size_t old = run.buffer.size();
            run.buffer.resize(old + want);
            const std::size_t n = file.read(run.from, run.buffer.data() + old, want);
            if (n == 0) throw InputError("a temporary file of the app's actions was cut short");
            run.buffer.resize(old + n);
            run.from += n;
        }
        return true;
    }

    // The run's next action into its head; false at its end.
    bool advance(Run& run) {
        if (!fill(run, kRecordHeader)) return false;
        const char* p = run.buffer.data() + run.at;
        const auto size = getRaw<std::uint32_t>(p + 13);
        if (!fill(run, kRecordHeader + size))
            throw InputError("a temporary file of the app's actions was cut short");
        p = run.buffer.data() + run.at;
        run.head.at = foundation::Date{getRaw<double>(p)};
        run.head.line = getRaw<std::int32_t>(p + 8);
        run.head.kind = static_cast<AppAction::Kind>(static_cast<unsigned char>(p[12]));
        run.head.bytes.assign(p + kRecordHeader, size);
        run.at += kRecordHeader + size;
        return true;
    }

    bool later(std::size_t a, std::size_t b) const { return before(runs[b].head, runs[a].head); }

    void startMerge() {
        for (std::size_t i = 0; i < runs.size(); ++i)
            if (advance(runs[i])) heap.push_back(i);
        std::make_heap(heap.begin(), heap.end(),
                       [this](std::size_t a, std::size_t b) { return later(a, b); });
    }

    const AppAction* peek() const { return heap.empty() ? nullptr : &runs[heap.front()].head; }

    void pop() {
        if (heap.empty()) return;
        const auto cmp = [this](std::size_t a, std::size_t b) { return later(a, b); };
        std::pop_heap(heap.begin(), heap.end(), cmp);
        if (advance(runs[heap.back()]))
            std::push_heap(heap.begin(), heap.end(), cmp);
        else
            heap.pop_back();
    }
};

AppActionLog::AppActionLog(const std::string& path, std::size_t runBytes)
    : runBytes_(std::max<std::size_t>(runBytes, 1)) {
    InputLines lines(path);
    while (const auto l = lines.next()) {
        held_.push_back(readAppAction(l->text, l->number, lines.name()));
        heldBytes_ += held_.back().bytes.size() + kActionOverhead;
        if (heldBytes_ >= runBytes_) spill();
    }
    if (spill_) {
        spill();
        held_.shrink_to_fit();
        spill_->startMerge();
    } else {
        // Line numbers grow through the file, so ordering by time and then line keeps file order
        // at one moment.
        std::sort(held_.begin(), held_.end(), before);
    }
}

AppActionLog::~AppActionLog() = default;

void AppActionLog::spill() {
    if (held_.empty()) return;
    if (!spill_) spill_ = std::make_unique<Spill>();
    std::sort(held_.begin(), held_.end(), before);
    Spill& s = *spill_;
    // A run that starts where the last one ended goes on from it: a log in time order is one run.
    const bool goesOn = !s.runs.empty() && !before(held_.front(), s.last);
    if (!goesOn) {
        if (s.runs.size() == kMaxSpilledRuns)
            throw InputError(
                "the app's actions are too far out of time order to merge (more than " +
                std::to_string(kMaxSpilledRuns) + " runs); sort them by \"at\" first");
        s.runs.push_back(Spill::Run{s.file.size(), s.file.size(), {}, 0, {}});
    }
    std::string bytes;
    for (const auto& a : held_) {
        putRaw(bytes, a.at.secondsSince1970);
        putRaw(bytes, static_cast<std::int32_t>(a.line));
        bytes.push_back(static_cast<char>(a.kind));
        putRaw(bytes, static_cast<std::uint32_t>(a.bytes.size()));
        bytes += a.bytes;
        if (bytes.size() >= (std::size_t{1} << 20)) {
            s.file.append(bytes);
            bytes.clear();
        }
    }
    s.file.append(bytes);
    s.runs.back().to = s.file.size();
    s.last = std::move(held_.back());
    held_.clear();
    heldBytes_ = 0;
}

const AppAction* AppActionLog::peek() {
    if (spill_) return spill_->peek();
    return next_ < held_.size() ? &held_[next_] : nullptr;
}

void AppActionLog::pop() {
    if (spill_) return spill_->pop();
    if (next_ < held_.size()) {
        // A played action's bytes are not needed again.
        std::string().swap(held_[next_].bytes);
        ++next_;
    }
}

std::size_t AppActionLog::spilledRuns() const {
    return spill_ ? spill_->runs.size() : 0;
}

}  // namespace host
