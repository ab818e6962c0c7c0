#include "platform/foundation/property_list_check.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace foundation {

namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// One object of a binary property list as the parser would read it.
struct BinaryObject {
    std::uint64_t payload = 0;     // bytes the parser copies out of the file
    std::size_t refsAt = 0;        // containers: where the object references start
    std::uint64_t references = 0;  // containers: how many (keys and values for a dictionary)
};

class BinaryCheck {
  public:
    BinaryCheck(std::string_view bytes, const PropertyListLimits& limits)
        : bytes_(bytes), limits_(limits) {}

    std::optional<std::string> run() {
        if (bytes_.size() < kBinaryMagic.size() + kTrailerSize) return "cut short";
        const std::size_t trailer = bytes_.size() - kTrailerSize;
        offsetSize_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        refSize_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        const std::uint64_t count = bigEndian(bytes_, trailer + 8, 8);
        const std::uint64_t root = bigEndian(bytes_, trailer + 16, 8);
        const std::uint64_t table = bigEndian(bytes_, trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return "a bad offset or reference size";
        if (count == 0 || count > limits_.maxObjects) return "too many objects";
        if (root >= count) return "a root object outside the table";
        if (table < kBinaryMagic.size() || table > trailer ||
            count > (trailer - table) / offsetSize_)
            return "an offset table outside the file";
        objectsEnd_ = static_cast<std::size_t>(table);
        count_ = static_cast<std::size_t>(count);
        offsets_.resize(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            const std::uint64_t offset =
                bigEndian(bytes_, objectsEnd_ + i * offsetSize_, offsetSize_);
            if (offset < kBinaryMagic.size() || offset >= objectsEnd_)
                return "an object offset outside the file";
            offsets_[i] = static_cast<std::size_t>(offset);
        }
        return walk(static_cast<std::size_t>(root));
    }

  private:
    // Reads a length that follows a marker: its low nibble, or an integer object after it.
    bool length(std::size_t& at, unsigned low, std::uint64_t& out) const {
        if (low != 0xF) {
            out = low;
            return true;
        }
        if (at >= objectsEnd_) return false;
        const unsigned marker = static_cast<unsigned char>(bytes_[at]);
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3) return false;
        const std::size_t width = std::size_t{1} << (marker & 0xF);
        if (objectsEnd_ - at - 1 < width) return false;
        out = bigEndian(bytes_, at + 1, width);
        at += 1 + width;
        return true;
    }

    // The object at `index`, its extent checked against the object area.
    std::optional<BinaryObject> read(std::size_t index) const {
        std::size_t at = offsets_[index];
        const unsigned marker = static_cast<unsigned char>(bytes_[at]);
        const unsigned type = marker >> 4, low = marker & 0xF;
        ++at;
        const std::size_t room = objectsEnd_ - at;
        BinaryObject object;
        std::uint64_t n = 0;
        switch (type) {
            case 0x0:  // null, false, true, fill
                if (low != 0x0 && low != 0x8 && low != 0x9 && low != 0xF) return std::nullopt;
                return object;
            case 0x1:  // integer
            case 0x2:  // real
                if (low > (type == 0x1 ? 4u : 3u) || room < (std::size_t{1} << low))
                    return std::nullopt;
                object.payload = std::size_t{1} << low;
                return object;
            case 0x3:  // date
                if (low != 3 || room < 8) return std::nullopt;
                object.payload = 8;
                return object;
            case 0x8:  // uid
                if (room < low + 1u) return std::nullopt;
                object.payload = low + 1u;
                return object;
            case 0x4:    // data
            case 0x5:    // ASCII string
            case 0x6: {  // UTF-16 string
                if (!length(at, low, n)) return std::nullopt;
                const std::uint64_t unit = type == 0x6 ? 2 : 1;
                if (n > (objectsEnd_ - at) / unit) return std::nullopt;
                object.payload = n * unit;
                return object;
            }
            case 0xA:    // array
            case 0xC:    // set
            case 0xD: {  // dictionary: keys, then values
                if (!length(at, low, n)) return std::nullopt;
                const std::uint64_t refs = type == 0xD ? n * 2 : n;
                if (n > UINT64_MAX / 2 || refs > (objectsEnd_ - at) / refSize_) return std::nullopt;
                object.refsAt = at;
                object.references = refs;
                return object;
            }
            default:
                return std::nullopt;
        }
    }

    // Depth-first from the root with a stack of our own; each object is read once and its
    // expanded size remembered, so shared references cost nothing more to check.
    std::optional<std::string> walk(std::size_t root) {
        enum : std::uint8_t { unseen, open, done };
        std::vector<std::uint8_t> state(count_, unseen);
        std::vector<std::uint64_t> objects(count_, 0), payload(count_, 0);
        struct Frame {
            std::size_t index;
            BinaryObject object;
            std::uint64_t next = 0;
        };
        std::vector<Frame> stack;
        auto enter = [&](std::size_t index) -> std::optional<std::string> {
            auto object = read(index);
            if (!object) return "a malformed object";
            if (stack.size() >= static_cast<std::size_t>(limits_.maxDepth))
                return "nesting deeper than " + std::to_string(limits_.maxDepth) + " levels";
            state[index] = open;
            objects[index] = 1;
            payload[index] = object->payload;
            stack.push_back({index, *object});
            return std::nullopt;
        };
        if (auto problem = enter(root)) return problem;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.object.references) {
                const std::size_t index = frame.index;
                state[index] = done;
                stack.pop_back();
                if (objects[index] > limits_.maxObjects) return "too many objects";
                if (payload[index] > limits_.maxBytes) return "values larger than the file allows";
                if (!stack.empty()) {
                    const std::size_t parent = stack.back().index;
                    objects[parent] = saturatingAdd(objects[parent], objects[index]);
                    payload[parent] = saturatingAdd(payload[parent], payload[index]);
                }
                continue;
            }
            const std::uint64_t child = bigEndian(
                bytes_, frame.object.refsAt + static_cast<std::size_t>(frame.next) * refSize_,
                refSize_);
            ++frame.next;
            if (child >= count_) return "a reference outside the table";
            const auto c = static_cast<std::size_t>(child);
            if (state[c] == open) return "a reference cycle";
            if (state[c] == done) {
                const std::size_t parent = frame.index;
                objects[parent] = saturatingAdd(objects[parent], objects[c]);
                payload[parent] = saturatingAdd(payload[parent], payload[c]);
                if (objects[parent] > limits_.maxObjects) return "too many objects";
                if (payload[parent] > limits_.maxBytes) return "values larger than the file allows";
                continue;
            }
            if (auto problem = enter(c)) return problem;
        }
        return std::nullopt;
    }

    std::string_view bytes_;
    const PropertyListLimits& limits_;
    std::size_t offsetSize_ = 0, refSize_ = 0, objectsEnd_ = 0, count_ = 0;
    std::vector<std::size_t> offsets_;
};

// Skips past `end` from `at`; false when the text ends first.
bool skipPast(std::string_view text, std::size_t& at, std::string_view end) {
    const std::size_t found = text.find(end, at);
    if (found == std::string_view::npos) return false;
    at = found + end.size();
    return true;
}

// Element nesting and count of the XML form, in one pass over the text.
std::optional<std::string> xmlProblem(std::string_view text, const PropertyListLimits& limits) {
    // The plist element and a value's own element sit around the containers' nesting.
    const long maxElementDepth = static_cast<long>(limits.maxDepth) + 2;
    long depth = 0;
    std::uint64_t elements = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        bool closed = true;
        if (rest.starts_with("<!--")) {
            closed = skipPast(text, at, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            closed = skipPast(text, at, "]]>");
        } else if (rest.starts_with("<?")) {
            closed = skipPast(text, at, "?>");
        } else if (rest.starts_with("<!")) {
            // A document type, perhaps with an internal subset in brackets.
            const std::size_t bracket = text.find('[', at), gt = text.find('>', at);
            closed = bracket != std::string_view::npos && bracket < gt ? skipPast(text, at, "]>")
                                                                       : skipPast(text, at, ">");
        } else if (rest.starts_with("</")) {
            closed = skipPast(text, at, ">");
            --depth;
        } else {
            const std::size_t gt = text.find('>', at);
            if (gt == std::string_view::npos) return "an unclosed element";
            if (++elements > limits.maxObjects) return "too many objects";
            if (text[gt - 1] != '/' && ++depth > maxElementDepth)
                return "nesting deeper than " + std::to_string(limits.maxDepth) + " levels";
            at = gt + 1;
        }
        if (!closed) return "an unclosed element";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> propertyListProblem(std::string_view bytes,
                                               const PropertyListLimits& limits) {
    if (bytes.empty()) return "empty";
    if (bytes.size() > limits.maxBytes) return "larger than the store's limit";
    if (bytes.starts_with(kBinaryMagic)) return BinaryCheck(bytes, limits).run();
    return xmlProblem(bytes, limits);
}

BoundedRead readRegularFile(const std::string& path, std::size_t maxBytes) {
    BoundedRead result;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return result;
        result.status = BoundedRead::Status::refused;
        result.why = std::strerror(errno);
        return result;
    }
    result.status = BoundedRead::Status::refused;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.why = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        result.why = "a folder, not a file";
    } else if (!S_ISREG(info.st_mode)) {
        result.why = "not a regular file";
    } else if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        result.why = "larger than " + std::to_string(maxBytes >> 20) + " MB";
    } else {
        std::string buffer(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        int error = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (error != 0) {
            result.why = std::strerror(error);
        } else {
            // A file that shrank while being read is taken as it stands.
            buffer.resize(got);
            result.bytes = std::move(buffer);
            result.status = BoundedRead::Status::read;
        }
    }
    ::close(fd);
    return result;
}

}  // namespace foundation
