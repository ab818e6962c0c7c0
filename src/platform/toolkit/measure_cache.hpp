// The measurement caches of one layout pass: a view's size for a proposal in its environment,
// and texts fitted to a proposal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/toolkit/layout_geometry.hpp"
#include "platform/toolkit/text_fit.hpp"
#include "platform/toolkit/type_table.hpp"

namespace toolkit {

// `key` extended by a node (and a salt, for several environments made at one node): names an
// environment by the path of modifiers that made it. Inline: every cache lookup hashes with it.
inline std::uint64_t mixedKey(std::uint64_t key, const void* node, std::uint64_t salt = 0) {
    std::uint64_t value = key ^ (reinterpret_cast<std::uintptr_t>(node) + salt +
                                 0x9E3779B97F4A7C15ULL + (key << 6) + (key >> 2));
    value ^= value >> 31;
    value *= 0xBF58476D1CE4E5B9ULL;
    return value ^ (value >> 29);
}

// A view's answer depends only on its node, the proposal, the stack it is in and its
// environment.
struct MeasureKey {
    const void* node = nullptr;
    std::optional<double> width;
    std::optional<double> height;
    int axis = -1;  // of the stack the view is a direct child of; -1 for none
    std::uint64_t environment = 0;
    bool operator==(const MeasureKey&) const = default;
};

struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& key) const {
        auto bits = [](std::optional<double> length) -> std::uint64_t {
            return length ? std::hash<double>{}(*length) : 0x51ED270B27F4E3A1ULL;
        };
        std::uint64_t hash =
            mixedKey(key.environment, key.node, static_cast<std::uint64_t>(key.axis + 1));
        hash = mixedKey(hash, nullptr, bits(key.width));
        return mixedKey(hash, nullptr, bits(key.height) * 31);
    }
};

// Stacks ask each child for its size several times, and nested stacks multiply that, so each
// answer is kept for the rest of the pass.
class SizeCache {
  public:
    // The kept size, or `compute()`'s, kept from now on. `compute` may itself use the cache.
    template <class Compute>
    Size get(const MeasureKey& key, Compute&& compute) {
        if (auto found = sizes_.find(key); found != sizes_.end()) return found->second;
        Size size = compute();
        sizes_.emplace(key, size);
        return size;
    }
    std::size_t size() const { return sizes_.size(); }

  private:
    std::unordered_map<MeasureKey, Size, MeasureKeyHash> sizes_;
};

// Everything a fitted text depends on.
struct TextFitKey {
    std::string text;
    ResolvedFont font;
    ProposedSize proposal;
    std::optional<int> lineLimit;
    double minimumScaleFactor = 1;
};

class TextFitCache {
  public:
    // The kept fit, or `compute()`'s, kept from now on; the reference lasts as long as the cache.
    template <class Compute>
    const FittedText& get(TextFitKey key, Compute&& compute) {
        Key flat{std::move(key.text),
                 key.font.size,
                 static_cast<int>(key.font.weight),
                 static_cast<int>(key.font.design) | (key.font.monospacedDigit ? 0x100 : 0),
                 key.proposal.width,
                 key.proposal.height,
                 key.lineLimit,
                 key.minimumScaleFactor};
        if (auto found = texts_.find(flat); found != texts_.end()) return found->second;
        return texts_.emplace(std::move(flat), compute()).first->second;
    }
    std::size_t size() const { return texts_.size(); }

  private:
    using Key = std::tuple<std::string, double, int, int, std::optional<double>,
                           std::optional<double>, std::optional<int>, double>;
    std::map<Key, FittedText> texts_;
};

}  // namespace toolkit
