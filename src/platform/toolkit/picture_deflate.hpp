// A zlib-stream compressor for PNG scanlines that looks for repeats only where pictures have them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace toolkit::detail {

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
