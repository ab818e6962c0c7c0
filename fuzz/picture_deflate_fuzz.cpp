// Feeds arbitrary bytes to the toolkit's picture compressor, as scanlines of a row length taken
// from the input, and inflates the stream again: the same bytes must come back.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit/picture_deflate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    // The first two bytes give the row length, from 1 byte to past deflate's window.
    const std::size_t stride = 1 + (static_cast<std::size_t>(data[0]) | std::size_t{data[1]} << 8);
    data += 2;
    size -= 2;
    std::string stream;
    toolkit::detail::deflatePicture(data, size, stride, stream);

    static libdeflate_decompressor* const inflater = libdeflate_alloc_decompressor();
    if (inflater == nullptr) std::abort();
    std::vector<std::uint8_t> back(size);
    std::size_t inflated = 0;
    if (libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), back.data(), size,
                                   &inflated) != LIBDEFLATE_SUCCESS ||
        inflated != size || std::memcmp(back.data(), data, size) != 0)
        std::abort();
    return 0;
}
