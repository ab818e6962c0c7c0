// Binary property lists built object by object, for stores no writer would make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

class BinaryPlistBuilder {
  public:
    using Ref = std::uint32_t;

    Ref data(const std::string& bytes) { return add(marked(0x40, bytes.size()) + bytes); }
    Ref ascii(const std::string& text) { return add(marked(0x50, text.size()) + text); }
    Ref integer(std::uint8_t value) { return add(std::string{'\x10', static_cast<char>(value)}); }
    Ref array(const std::vector<Ref>& items) {
        return add(marked(0xA0, items.size()) + refs(items));
    }
    Ref dict(const std::vector<Ref>& keys, const std::vector<Ref>& values) {
        return add(marked(0xD0, keys.size()) + refs(keys) + refs(values));
    }
    // An object added now whose bytes are given later, for references that point forward.
    Ref reserve() { return add(""); }
    void set(Ref at, const std::vector<Ref>& arrayItems) {
        objects_[at] = marked(0xA0, arrayItems.size()) + refs(arrayItems);
    }
    std::size_t count() const { return objects_.size(); }

    // The file: header, objects, offset table (4-byte offsets) and trailer; references are
    // 4 bytes wide.
    std::string finish(Ref root) const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const auto& o : objects_) {
            offsets.push_back(out.size());
            out += o;
        }
        const std::uint64_t table = out.size();
        for (auto o : offsets) out += bigEndian(o, 4);
        out += std::string(6, '\0');
        out += '\x04';  // offset size
        out += '\x04';  // reference size
        out += bigEndian(objects_.size(), 8) + bigEndian(root, 8) + bigEndian(table, 8);
        return out;
    }

  private:
    Ref add(std::string bytes) {
        objects_.push_back(std::move(bytes));
        return static_cast<Ref>(objects_.size() - 1);
    }
    static std::string bigEndian(std::uint64_t v, int width) {
        std::string s;
        for (int i = width - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    }
    static std::string marked(unsigned type, std::size_t length) {
        if (length < 15) return std::string(1, static_cast<char>(type | length));
        return std::string(1, static_cast<char>(type | 0xF)) + '\x12' + bigEndian(length, 4);
    }
    static std::string refs(const std::vector<Ref>& items) {
        std::string s;
        for (auto r : items) s += bigEndian(r, 4);
        return s;
    }
    std::vector<std::string> objects_;
};

}  // namespace testing_support
