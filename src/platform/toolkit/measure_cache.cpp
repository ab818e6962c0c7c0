#include "platform/toolkit/measure_cache.hpp"

#include <functional>

namespace toolkit {

std::uint64_t mixedKey(std::uint64_t key, const void* node, std::uint64_t salt) {
    std::uint64_t value = key ^ (reinterpret_cast<std::uintptr_t>(node) + salt +
                                 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    value ^= value >> 31;
    value *= 0xBF58476D1CE4E5B9ULL;
    return value ^ (value >> 29);
}

std::size_t MeasureKeyHash::operator()(const MeasureKey& key) const {
    auto bits = [](std::optional<double> length) -> std::uint64_t {
        return length ? std::hash<double>{}(*length) : 0x51ED270B27F4E3A1ULL;
    };
    std::uint64_t hash =
        mixedKey(key.environment, key.node, static_cast<std::uint64_t>(key.axis + 1));
    hash = mixedKey(hash, nullptr, bits(key.width));
    return mixedKey(hash, nullptr, bits(key.height) * 31);
}

}  // namespace toolkit
