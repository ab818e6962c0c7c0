// A zlib-stream compressor for PNG scanlines that looks for repeats only where pictures have them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace toolkit::detail {

// Working memory kept by a thread from one picture to the next, grown without being cleared:
// whoever uses it writes what it then reads, so the pages a picture never writes are never
// touched (a process that draws one picture pays only for what it uses).
template <typename T>
class ScratchBuffer {
  public:
    T* get(std::size_t size) {
        if (size > capacity_) {
            data_ = std::make_unique_for_overwrite<T[]>(size);
            capacity_ = size;
        }
        return data_.get();
    }

  private:
    std::unique_ptr<T[]> data_;
    std::size_t capacity_ = 0;
};

// Appends to `out` the zlib stream (RFC 1950, deflate RFC 1951) of `size` bytes of scanlines,
// `stride` bytes each (filter byte and row). Drawn pictures repeat mostly in two ways: runs of
// one colour (the same four bytes one pixel back) and rows equal to the row above (one stride
// back). Those two places are searched first, greedily, which costs a few compares per byte;
// only where neither repeats (edges, text) is a hash of the next four bytes looked up, as a
// general compressor does everywhere. Each block gets Huffman codes built from its own token
// counts, or the fixed codes, or is stored as it is, whichever is the smallest; noise that does
// not compress therefore grows by a few bytes per 64 KiB only. The same bytes always give the
// same stream.
void deflatePicture(const std::uint8_t* data, std::size_t size, std::size_t stride,
                    std::string& out);

}  // namespace toolkit::detail
