// Feeds arbitrary bytes to the store's property-list reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/user_defaults.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)foundation::dataValueInPropertyList(bytes, "nutritionWidgetSnapshot");
    return 0;
}
