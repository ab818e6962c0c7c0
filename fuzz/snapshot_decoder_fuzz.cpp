// Feeds arbitrary bytes to the snapshot decoder; a decoded record must survive a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/nutrition_widget_snapshot.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoded = foundation::JSONDecoder().decode<quillon::NutritionWidgetSnapshot>(bytes);
    if (!decoded) return 0;
    auto again = foundation::JSONDecoder().decode<quillon::NutritionWidgetSnapshot>(
        foundation::JSONEncoder().encode(*decoded));
    if (!again) std::abort();
    for (auto key : quillon::NutritionWidgetSnapshot::allCodingKeys)
        if (again->field(key) != decoded->field(key)) std::abort();
    return 0;
}
