#include "platform/toolkit/picture_deflate.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace toolkit::detail {

namespace {

// Deflate's alphabets (RFC 1951, 3.2.5).
constexpr int kLitLenSymbols = 286;
// The fixed code is defined over two more symbols, which are never sent but take their place
// among the codes of eight bits.
constexpr int kFixedLitLenSymbols = 288;
constexpr int kDistanceSymbols = 30;
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeLength = 15;
constexpr int kMaxCodeLengthCodeLength = 7;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;
constexpr std::size_t kStoredMax = 65535;

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths of the code-length alphabet are sent.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// A token is a literal byte (0 to 255) or a match of length 3 to 258: one pixel back (256 +
// length - 3), one row back (512 + length - 3), or at a distance carried in the token's upper
// 16 bits (768 + length - 3), found through a hash of the bytes where neither of the first two
// matches (the second digit "0" of "250", the same letter twice in a word).
constexpr int kFirstMatch = 256;
constexpr int kPixelMatch = 256;
constexpr int kRowMatch = 512;
constexpr int kFarMatch = 768;
constexpr int kTokens = 1024;
constexpr std::size_t kPixelDistance = 4;
constexpr int kHashBits = 14;

struct LengthCode {
    std::uint16_t symbol;
    std::uint8_t extraBits;
    std::uint16_t extra;
};

constexpr std::array<LengthCode, kMaxMatch + 1> kLengthCodes = [] {
    std::array<LengthCode, kMaxMatch + 1> codes{};
    for (std::size_t length = kMinMatch; length <= kMaxMatch; ++length) {
        std::size_t i = kLengthBase.size() - 1;
        while (kLengthBase[i] > length) --i;
        codes[length] = {static_cast<std::uint16_t>(257 + i), kLengthExtra[i],
                         static_cast<std::uint16_t>(length - kLengthBase[i])};
    }
    return codes;
}();

constexpr LengthCode distanceCode(std::size_t distance) {
    std::size_t i = kDistanceBase.size() - 1;
    while (kDistanceBase[i] > distance) --i;
    return {static_cast<std::uint16_t>(i), kDistanceExtra[i],
            static_cast<std::uint16_t>(distance - kDistanceBase[i])};
}

// The distance symbol of every distance: up to 256 one by one, above by steps of 128 (the
// symbols' ranges from 257 on are multiples of 128).
constexpr std::array<std::uint8_t, 512> kDistanceSymbolOf = [] {
    std::array<std::uint8_t, 512> table{};
    for (std::size_t d = 1; d <= 256; ++d)
        table[d - 1] = static_cast<std::uint8_t>(distanceCode(d).symbol);
    for (std::size_t d = 257; d <= kWindow; d += 128)
        table[256 + ((d - 1) >> 7)] = static_cast<std::uint8_t>(distanceCode(d).symbol);
    return table;
}();

std::size_t distanceSymbol(std::size_t distance) {
    return kDistanceSymbolOf[distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7)];
}

// How many of the first `limit` bytes at `a` and `b` are equal.
std::size_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t k = 0;
    for (; k + 8 <= limit; k += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (const std::uint64_t diff = x ^ y; diff != 0) {
            const int bits = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                        : std::countl_zero(diff);
            return k + static_cast<std::size_t>(bits) / 8;
        }
    }
    while (k < limit && a[k] == b[k]) ++k;
    return k;
}

// Code lengths of an optimal prefix code no longer than `maxLength` bits for the symbols with
// a count. The code is always complete (at least two symbols get a length, even when fewer are
// used), which every inflater accepts.
void buildLengths(const std::uint32_t* counts, int symbols, int maxLength, std::uint8_t* lengths) {
    std::fill(lengths, lengths + symbols, std::uint8_t{0});
    struct Node {
        std::uint32_t key;
        std::uint16_t symbol;
    };
    std::array<Node, kLitLenSymbols> nodes;
    int used = 0;
    for (int s = 0; s < symbols; ++s)
        if (counts[s] != 0) nodes[used++] = {counts[s], static_cast<std::uint16_t>(s)};
    if (used < 2) {
        const int only = used == 1 ? nodes[0].symbol : 0;
        lengths[only] = 1;
        lengths[only == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(nodes.begin(), nodes.begin() + used, [](const Node& a, const Node& b) {
        return a.key != b.key ? a.key < b.key : a.symbol < b.symbol;
    });

    // Moffat and Katajainen's in-place computation of the optimal lengths over counts sorted
    // in ascending order: first the tree's internal weights with parent links, then the depth
    // of every internal node, then the leaves' depths, which are the code lengths.
    const int n = used;
    nodes[0].key += nodes[1].key;
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || nodes[root].key < nodes[leaf].key) {
            nodes[next].key = nodes[root].key;
            nodes[root++].key = static_cast<std::uint32_t>(next);
        } else {
            nodes[next].key = nodes[leaf++].key;
        }
        if (leaf >= n || (root < next && nodes[root].key < nodes[leaf].key)) {
            nodes[next].key += nodes[root].key;
            nodes[root++].key = static_cast<std::uint32_t>(next);
        } else {
            nodes[next].key += nodes[leaf++].key;
        }
    }
    nodes[n - 2].key = 0;
    for (int next = n - 3; next >= 0; --next) nodes[next].key = nodes[nodes[next].key].key + 1;
    int available = 1, inUse = 0, depth = 0;
    root = n - 2;
    int next = n - 1;
    while (available > 0) {
        while (root >= 0 && static_cast<int>(nodes[root].key) == depth) {
            ++inUse;
            --root;
        }
        while (available > inUse) {
            nodes[next--].key = static_cast<std::uint32_t>(depth);
            --available;
        }
        available = 2 * inUse;
        ++depth;
        inUse = 0;
    }

    // Lengths over the limit are cut to it, then codes are lengthened, from the longest below
    // the limit, until the code is complete again (Kraft's sum exactly one).
    std::array<int, 33> perLength{};
    for (int i = 0; i < n; ++i) ++perLength[std::min<std::uint32_t>(nodes[i].key, 32)];
    for (int l = maxLength + 1; l <= 32; ++l) {
        perLength[maxLength] += perLength[l];
        perLength[l] = 0;
    }
    std::uint32_t total = 0;
    for (int l = maxLength; l > 0; --l)
        total += static_cast<std::uint32_t>(perLength[l]) << (maxLength - l);
    while (total != (1u << maxLength)) {
        --perLength[maxLength];
        for (int l = maxLength - 1; l > 0; --l) {
            if (perLength[l] != 0) {
                --perLength[l];
                perLength[l + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The rarest symbols take the longest codes.
    int i = 0;
    for (int l = maxLength; l > 0; --l)
        for (int k = 0; k < perLength[l]; ++k)
            lengths[nodes[i++].symbol] = static_cast<std::uint8_t>(l);
}

// The canonical codes of the lengths, bit-reversed: deflate sends a code's first bit first.
void buildCodes(const std::uint8_t* lengths, int symbols, std::uint16_t* codes) {
    std::array<std::uint16_t, kMaxCodeLength + 2> count{}, next{};
    for (int s = 0; s < symbols; ++s) ++count[lengths[s]];
    count[0] = 0;
    std::uint16_t code = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l) {
        code = static_cast<std::uint16_t>((code + count[l - 1]) << 1);
        next[l] = code;
    }
    for (int s = 0; s < symbols; ++s) {
        const int length = lengths[s];
        if (length == 0) {
            codes[s] = 0;
            continue;
        }
        std::uint16_t value = next[length]++, reversed = 0;
        for (int b = 0; b < length; ++b) {
            reversed = static_cast<std::uint16_t>((reversed << 1) | (value & 1));
            value >>= 1;
        }
        codes[s] = reversed;
    }
}

// Bits are gathered in a 64-bit word and written out eight bytes at a time, advancing only by
// the whole bytes filled: the output needs eight bytes to spare past its end.
class BitWriter {
  public:
    explicit BitWriter(std::uint8_t* out) : out_(out) {}

    // At most 56 bits since the last flush.
    void put(std::uint64_t bits, unsigned count) {
        buffer_ |= bits << count_;
        count_ += count;
    }
    void flush() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out_, &buffer_, 8);
        } else {
            for (int b = 0; b < 8; ++b) out_[b] = static_cast<std::uint8_t>(buffer_ >> (8 * b));
        }
        const unsigned bytes = count_ / 8;
        out_ += bytes;
        buffer_ >>= 8 * bytes;
        count_ &= 7;
    }
    // Pads to a whole byte and writes everything out.
    void align() {
        count_ = (count_ + 7) & ~7u;
        flush();
    }
    // Raw bytes, after align().
    void copy(const std::uint8_t* from, std::size_t size) {
        std::memcpy(out_, from, size);
        out_ += size;
    }
    std::uint8_t* end() const { return out_; }

  private:
    std::uint8_t* out_;
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0;
};

// One block's tokens, their counts and the cheapest way to send them.
class Block {
  public:
    // `farCounts` counts the distance symbols of the far matches.
    Block(const std::uint32_t* tokens, std::size_t count, const std::uint32_t* tokenCounts,
          const std::uint32_t* farCounts, std::size_t stride)
        : tokens_(tokens), count_(count), tokenCounts_(tokenCounts), farCounts_(farCounts) {
        pixelDistance_ = distanceCode(kPixelDistance);
        rowDistance_ = distanceCode(std::min(stride, kWindow));
    }

    void write(BitWriter& bits, bool final, const std::uint8_t* raw, std::size_t rawSize) {
        countSymbols();
        const std::uint64_t dynamicBits = dynamicCost();
        const std::uint64_t fixedBits = fixedCost();
        // Stored: a 3-bit header and padding to the byte (at most 10 bits), then 4 bytes of
        // length per block of at most 65535 bytes.
        const std::size_t storedBlocks =
            std::max<std::size_t>(1, (rawSize + kStoredMax - 1) / kStoredMax);
        const std::uint64_t storedBits =
            storedBlocks * (10 + 32) + 8 * static_cast<std::uint64_t>(rawSize);
        if (storedBits <= dynamicBits && storedBits <= fixedBits) {
            writeStored(bits, final, raw, rawSize);
        } else if (fixedBits <= dynamicBits) {
            bits.put(final ? 1 : 0, 1);
            bits.put(1, 2);
            bits.flush();
            setFixedLengths();
            writeTokens(bits);
        } else {
            bits.put(final ? 1 : 0, 1);
            bits.put(2, 2);
            writeDynamicHeader(bits);
            writeTokens(bits);
        }
    }

  private:
    std::uint32_t litLenOf(int token) const {
        if (token < kFirstMatch) return static_cast<std::uint32_t>(token);
        return kLengthCodes[static_cast<std::size_t>((token & 255) + 3)].symbol;
    }
    // The distance of a match one pixel or one row back.
    const LengthCode& distanceOf(int token) const {
        return token < kRowMatch ? pixelDistance_ : rowDistance_;
    }

    void countSymbols() {
        litLenCounts_.fill(0);
        distanceCounts_.fill(0);
        extraBits_ = 0;
        for (int t = 0; t < kTokens; ++t) {
            const std::uint32_t n = tokenCounts_[t];
            if (n == 0) continue;
            litLenCounts_[litLenOf(t)] += n;
            if (t >= kFirstMatch)
                extraBits_ += static_cast<std::uint64_t>(n) *
                              kLengthCodes[static_cast<std::size_t>((t & 255) + 3)].extraBits;
            if (t >= kFirstMatch && t < kFarMatch) {
                const LengthCode& d = distanceOf(t);
                distanceCounts_[d.symbol] += n;
                extraBits_ += static_cast<std::uint64_t>(n) * d.extraBits;
            }
        }
        for (int d = 0; d < kDistanceSymbols; ++d) {
            distanceCounts_[d] += farCounts_[d];
            extraBits_ += static_cast<std::uint64_t>(farCounts_[d]) * kDistanceExtra[d];
        }
        litLenCounts_[kEndOfBlock] = 1;
    }

    std::uint64_t symbolBits() const {
        std::uint64_t total = extraBits_;
        for (int s = 0; s < kLitLenSymbols; ++s)
            total += static_cast<std::uint64_t>(litLenCounts_[s]) * litLenLengths_[s];
        for (int s = 0; s < kDistanceSymbols; ++s)
            total += static_cast<std::uint64_t>(distanceCounts_[s]) * distanceLengths_[s];
        return total;
    }

    static std::uint8_t fixedLength(int symbol) {
        return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
    }

    void setFixedLengths() {
        for (int s = 0; s < kFixedLitLenSymbols; ++s) litLenLengths_[s] = fixedLength(s);
        distanceLengths_.fill(5);
    }

    std::uint64_t fixedCost() const {
        std::uint64_t total = 3 + extraBits_;
        for (int s = 0; s < kLitLenSymbols; ++s)
            total += static_cast<std::uint64_t>(litLenCounts_[s]) * fixedLength(s);
        for (int s = 0; s < kDistanceSymbols; ++s)
            total += static_cast<std::uint64_t>(distanceCounts_[s]) * 5;
        return total;
    }

    // Builds the block's own codes and the run-length form of their lengths.
    std::uint64_t dynamicCost() {
        litLenLengths_.fill(0);
        buildLengths(litLenCounts_.data(), kLitLenSymbols, kMaxCodeLength, litLenLengths_.data());
        buildLengths(distanceCounts_.data(), kDistanceSymbols, kMaxCodeLength,
                     distanceLengths_.data());
        litLenUsed_ = kLitLenSymbols;
        while (litLenUsed_ > 257 && litLenLengths_[litLenUsed_ - 1] == 0) --litLenUsed_;
        distanceUsed_ = kDistanceSymbols;
        while (distanceUsed_ > 1 && distanceLengths_[distanceUsed_ - 1] == 0) --distanceUsed_;

        std::array<std::uint8_t, kLitLenSymbols + kDistanceSymbols> all{};
        std::copy_n(litLenLengths_.begin(), litLenUsed_, all.begin());
        std::copy_n(distanceLengths_.begin(), distanceUsed_, all.begin() + litLenUsed_);
        const int total = litLenUsed_ + distanceUsed_;
        runs_.clear();
        std::array<std::uint32_t, 19> codeLengthCounts{};
        const auto emit = [&](int symbol, int extra) {
            runs_.push_back({static_cast<std::uint8_t>(symbol), static_cast<std::uint8_t>(extra)});
            ++codeLengthCounts[static_cast<std::size_t>(symbol)];
        };
        for (int i = 0; i < total;) {
            const int length = all[static_cast<std::size_t>(i)];
            int run = 1;
            while (i + run < total && all[static_cast<std::size_t>(i + run)] == length) ++run;
            i += run;
            if (length == 0) {
                for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
                if (run >= 3) {
                    emit(17, run - 3);
                    run = 0;
                }
            } else {
                emit(length, 0);
                --run;
                for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
            }
            for (; run > 0; --run) emit(length, 0);
        }
        buildLengths(codeLengthCounts.data(), 19, kMaxCodeLengthCodeLength,
                     codeLengthLengths_.data());
        codeLengthsSent_ = 19;
        while (codeLengthsSent_ > 4 &&
               codeLengthLengths_[kCodeLengthOrder[codeLengthsSent_ - 1]] == 0)
            --codeLengthsSent_;

        std::uint64_t header = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(codeLengthsSent_);
        for (const Run& r : runs_)
            header += codeLengthLengths_[r.symbol] + (r.symbol == 16   ? 2
                                                      : r.symbol == 17 ? 3
                                                      : r.symbol == 18 ? 7
                                                                       : 0);
        return header + symbolBits();
    }

    void writeDynamicHeader(BitWriter& bits) {
        std::array<std::uint16_t, 19> codes{};
        buildCodes(codeLengthLengths_.data(), 19, codes.data());
        bits.put(static_cast<std::uint64_t>(litLenUsed_ - 257), 5);
        bits.put(static_cast<std::uint64_t>(distanceUsed_ - 1), 5);
        bits.put(static_cast<std::uint64_t>(codeLengthsSent_ - 4), 4);
        bits.flush();
        for (int i = 0; i < codeLengthsSent_; ++i) {
            bits.put(codeLengthLengths_[kCodeLengthOrder[static_cast<std::size_t>(i)]], 3);
            bits.flush();
        }
        for (const Run& r : runs_) {
            bits.put(codes[r.symbol], codeLengthLengths_[r.symbol]);
            if (r.symbol >= 16) bits.put(r.extra, r.symbol == 16 ? 2 : r.symbol == 17 ? 3 : 7);
            bits.flush();
        }
    }

    // Every token's whole bit string (literal/length code, length's extra bits, distance code
    // and its extra bits: at most 48 bits) is made once per block, then each token is one put.
    void writeTokens(BitWriter& bits) {
        std::array<std::uint16_t, kFixedLitLenSymbols> litLenCodes;
        std::array<std::uint16_t, kDistanceSymbols> distanceCodes;
        buildCodes(litLenLengths_.data(), kFixedLitLenSymbols, litLenCodes.data());
        buildCodes(distanceLengths_.data(), kDistanceSymbols, distanceCodes.data());
        struct Entry {
            std::uint64_t bits;
            std::uint32_t count;
        };
        std::array<Entry, kTokens> entries{};
        for (int t = 0; t < kTokens; ++t) {
            if (tokenCounts_[t] == 0) continue;
            const std::uint32_t symbol = litLenOf(t);
            std::uint64_t value = litLenCodes[symbol];
            std::uint32_t count = litLenLengths_[symbol];
            if (t >= kFirstMatch) {
                const LengthCode& length = kLengthCodes[static_cast<std::size_t>((t & 255) + 3)];
                value |= static_cast<std::uint64_t>(length.extra) << count;
                count += length.extraBits;
            }
            if (t >= kFirstMatch && t < kFarMatch) {
                const LengthCode& distance = distanceOf(t);
                value |= static_cast<std::uint64_t>(distanceCodes[distance.symbol]) << count;
                count += distanceLengths_[distance.symbol];
                value |= static_cast<std::uint64_t>(distance.extra) << count;
                count += distance.extraBits;
            }
            entries[static_cast<std::size_t>(t)] = {value, count};
        }
        for (std::size_t i = 0; i < count_; ++i) {
            const std::uint32_t token = tokens_[i];
            const Entry& e = entries[token & 0xFFFF];
            bits.put(e.bits, e.count);
            if (const std::size_t distance = token >> 16; distance != 0) {
                const std::size_t symbol = distanceSymbol(distance);
                bits.put(distanceCodes[symbol] |
                             (static_cast<std::uint64_t>(distance - kDistanceBase[symbol])
                              << distanceLengths_[symbol]),
                         distanceLengths_[symbol] + kDistanceExtra[symbol]);
            }
            bits.flush();
        }
        bits.put(litLenCodes[kEndOfBlock], litLenLengths_[kEndOfBlock]);
        bits.flush();
    }

    static void writeStored(BitWriter& bits, bool final, const std::uint8_t* raw,
                            std::size_t size) {
        std::size_t done = 0;
        do {
            const std::size_t part = std::min(size - done, kStoredMax);
            const bool last = final && done + part == size;
            bits.put(last ? 1 : 0, 1);
            bits.put(0, 2);
            bits.align();
            const std::uint8_t header[4] = {
                static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(part >> 8),
                static_cast<std::uint8_t>(~part), static_cast<std::uint8_t>(~part >> 8)};
            bits.copy(header, 4);
            bits.copy(raw + done, part);
            done += part;
        } while (done < size);
    }

    struct Run {
        std::uint8_t symbol;
        std::uint8_t extra;
    };

    const std::uint32_t* tokens_;
    std::size_t count_;
    const std::uint32_t* tokenCounts_;
    const std::uint32_t* farCounts_;
    LengthCode pixelDistance_{}, rowDistance_{};
    std::array<std::uint32_t, kLitLenSymbols> litLenCounts_{};
    std::array<std::uint32_t, kDistanceSymbols> distanceCounts_{};
    std::uint64_t extraBits_ = 0;
    std::array<std::uint8_t, kFixedLitLenSymbols> litLenLengths_{};
    std::array<std::uint8_t, kDistanceSymbols> distanceLengths_{};
    std::array<std::uint8_t, 19> codeLengthLengths_{};
    int litLenUsed_ = 0, distanceUsed_ = 0, codeLengthsSent_ = 0;
    std::vector<Run> runs_;
};

// Bytes of input per block: large enough that a block's code table (some 60 to 100 bytes) is
// paid rarely, small enough that a stretch of noise is stored without taking the flat parts
// around it along.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

}  // namespace

void deflatePicture(const std::uint8_t* data, std::size_t size, std::size_t stride,
                    std::string& out) {
    if (data == nullptr || size == 0) throw std::invalid_argument("deflatePicture: no data");
    const bool rowMatches = stride >= kMinMatch && stride <= kWindow;

    // Sized for the worst case (everything stored), which for a picture is many times what is
    // written.
    thread_local ScratchBuffer<std::uint8_t> output;
    thread_local ScratchBuffer<std::uint32_t> tokenBuffer;
    thread_local std::vector<std::uint32_t> recent;
    const std::size_t bound =
        size + (size / kStoredMax + 2) * 8 + (size / kBlockBytes + 1) * 8 + 64;
    std::uint8_t* const compressed = output.get(bound);
    std::uint32_t* const tokens = tokenBuffer.get(std::min(size, kBlockBytes));
    // Where each hash of four bytes was last seen, plus one (0: never). Cleared for every
    // picture, so that the same pixels always give the same bytes.
    recent.assign(std::size_t{1} << kHashBits, 0);

    BitWriter bits(compressed);
    // zlib header: deflate with a 32 KiB window, the fastest level's flag, no dictionary.
    bits.put(0x78 | (0x01 << 8), 16);
    bits.flush();
    for (std::size_t start = 0; start < size; start += kBlockBytes) {
        const std::size_t end = std::min(size, start + kBlockBytes);
        std::array<std::uint32_t, kTokens> counts{};
        std::array<std::uint32_t, kDistanceSymbols> farCounts{};
        std::size_t n = 0;
        for (std::size_t i = start; i < end;) {
            const std::size_t limit = std::min(kMaxMatch, end - i);
            std::uint32_t token = data[i];
            std::size_t length = 1;
            if (limit >= kMinMatch) {
                std::size_t best = 0, farDistance = 0;
                int kind = kPixelMatch;
                if (i >= kPixelDistance)
                    best = matchLength(data + i, data + i - kPixelDistance, limit);
                if (rowMatches && i >= stride && best < limit) {
                    const std::size_t up = matchLength(data + i, data + i - stride, limit);
                    if (up > best) {
                        best = up;
                        kind = kRowMatch;
                    }
                }
                if (best < kMinMatch && limit >= 4) {
                    // Neither neighbour repeats here: a rarer stretch of the picture, where
                    // the same bytes seen earlier are looked up by their hash.
                    std::uint32_t four;
                    std::memcpy(&four, data + i, 4);
                    const std::size_t slot = (four * 0x9E3779B1u) >> (32 - kHashBits);
                    const std::size_t seen = recent[slot];
                    recent[slot] = static_cast<std::uint32_t>(i + 1);
                    if (seen != 0 && i + 1 - seen <= kWindow) {
                        const std::size_t far = matchLength(data + i, data + seen - 1, limit);
                        if (far >= 4) {
                            best = far;
                            kind = kFarMatch;
                            farDistance = i + 1 - seen;
                            ++farCounts[distanceSymbol(farDistance)];
                        }
                    }
                }
                if (best >= kMinMatch) {
                    token = static_cast<std::uint32_t>(farDistance << 16) |
                            static_cast<std::uint32_t>(kind + static_cast<int>(best - kMinMatch));
                    length = best;
                }
            }
            tokens[n++] = token;
            ++counts[token & 0xFFFF];
            i += length;
        }
        Block block(tokens, n, counts.data(), farCounts.data(), stride);
        block.write(bits, end == size, data + start, end - start);
    }
    bits.align();
    const std::uint32_t adler = libdeflate_adler32(1, data, size);
    const std::uint8_t trailer[4] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    bits.copy(trailer, 4);
    out.append(reinterpret_cast<const char*>(compressed),
               static_cast<std::size_t>(bits.end() - compressed));
}

}  // namespace toolkit::detail
