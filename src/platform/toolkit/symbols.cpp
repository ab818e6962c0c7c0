#include "platform/toolkit/symbols.hpp"

#include <map>
#include <mutex>
#include <utility>

#include "platform/toolkit/type_table.hpp"

namespace toolkit {

namespace {

PathCommand moveTo(double x, double y) {
    return {PathCommand::Verb::moveTo, x, y};
}
PathCommand curveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    return {PathCommand::Verb::curveTo, x1, y1, x2, y2, x3, y3};
}
PathCommand close() {
    return {PathCommand::Verb::close};
}

// A flame leaning slightly right with a small lick on its left, and a teardrop cut out of its
// lower half so it still reads as a flame at 12 pt. Taller than the caps, it stands on the
// baseline with its round bottom a little below it, as round letters overshoot it: half a point
// at 12 pt.
Symbol flame() {
    return Symbol{
        0.9,
        1.12,
        {
            moveTo(0.50, 1.00),
            curveTo(0.22, 1.00, 0.03, 0.84, 0.04, 0.62),
            curveTo(0.05, 0.46, 0.12, 0.36, 0.19, 0.28),
            curveTo(0.21, 0.36, 0.25, 0.42, 0.31, 0.45),
            curveTo(0.30, 0.26, 0.38, 0.10, 0.55, 0.00),
            curveTo(0.58, 0.16, 0.70, 0.27, 0.82, 0.39),
            curveTo(0.92, 0.49, 0.97, 0.59, 0.96, 0.67),
            curveTo(0.95, 0.86, 0.77, 1.00, 0.50, 1.00),
            close(),
            moveTo(0.50, 0.93),
            curveTo(0.64, 0.93, 0.73, 0.85, 0.73, 0.75),
            curveTo(0.73, 0.65, 0.64, 0.58, 0.53, 0.49),
            curveTo(0.52, 0.57, 0.46, 0.62, 0.38, 0.68),
            curveTo(0.31, 0.73, 0.27, 0.78, 0.28, 0.82),
            curveTo(0.30, 0.89, 0.39, 0.93, 0.50, 0.93),
            close(),
        },
        0.03,
    };
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, Symbol, std::less<>> symbols;
    Registry() { symbols.emplace("flame.fill", flame()); }
};

Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

void registerSymbol(std::string name, Symbol symbol) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.symbols.insert_or_assign(std::move(name), std::move(symbol));
}

std::optional<Symbol> findSymbol(std::string_view name) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    auto found = shared.symbols.find(name);
    if (found == shared.symbols.end()) return std::nullopt;
    return found->second;
}

Size symbolSize(std::string_view name, double fontSize) {
    std::optional<Symbol> symbol = findSymbol(name);
    if (!symbol) return {fontSize, fontSize};
    return {symbol->widthEm * fontSize, symbol->heightEm * fontSize};
}

double symbolDescent(std::string_view name, double fontSize) {
    std::optional<Symbol> symbol = findSymbol(name);
    if (symbol && symbol->descentEm) return *symbol->descentEm * fontSize;
    return (symbolSize(name, fontSize).height - kCapHeight * fontSize) / 2;
}

}  // namespace toolkit
