// Bounds a property list must keep before the parser sees it, and a file read that never blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// The platform's preferences files are small; anything past these bounds is not a store the
// phone app wrote, and the parser would spend memory, time or stack on it without limit.
struct PropertyListLimits {
    std::size_t maxBytes = std::size_t{64} << 20;
    // Containers inside containers; the parser recurses once per level.
    int maxDepth = 256;
    // Every value, counted as often as the parser would build it.
    std::uint64_t maxObjects = 200'000;
};

// Why `bytes` must not be handed to the property-list parser, or none when they keep the limits.
// The binary form is walked through its offset table and object references: a value referred to
// from many places counts once for each place (the parser copies it each time), a reference
// cycle is refused, and the walk visits each object once, so the check is linear in the size.
// The XML form is scanned for its element nesting and value count.
std::optional<std::string> propertyListProblem(std::string_view bytes,
                                               const PropertyListLimits& limits = {});

// A file read that cannot hang or exhaust memory: opened without blocking, checked with fstat to
// be a regular file of at most `maxBytes` before a byte is read.
struct BoundedRead {
    enum class Status { read, missing, refused };
    Status status = Status::missing;
    std::string bytes;
    std::string why;  // for `refused`: what the file is, or the system's reason
};
BoundedRead readRegularFile(const std::string& path, std::size_t maxBytes);

}  // namespace foundation
