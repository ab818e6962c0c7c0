#include "platform/foundation/user_defaults.hpp"
#include "platform/foundation/platform_context.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <functional>

#include "support/test_support.hpp"

namespace {

using foundation::Data;
using foundation::UserDefaults;
using testing_support::TempDir;
using testing_support::writeFile;

const std::string kSuite = "group.example.store";

// A property list whose root dictionary holds one value under "k".
std::string plistWith(const std::function<plist_t()>& makeValue, bool binary) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "k", makeValue());
    plist_dict_set_item(dict, "other", plist_new_string("kept"));
    char* out = nullptr;
    std::uint32_t len = 0;
    if (binary)
        plist_to_bin(dict, &out, &len);
    else
        plist_to_xml(dict, &out, &len);
    std::string bytes(out, len);
    std::free(out);
    plist_free(dict);
    return bytes;
}

class UserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        context.containerRoot = dir.path();
        scope.emplace(context);
    }
    std::filesystem::path plist() const { return UserDefaults::plistPath(dir.path(), kSuite); }
    std::optional<Data> read() const { return UserDefaults::make(kSuite)->data("k"); }
    TempDir dir;
    foundation::PlatformContext context;
    std::optional<foundation::ContextScope> scope;
};

TEST_F(UserDefaultsTest, OnlyADataValueIsData) {
    const std::string json = R"({"caloriesConsumed":1})";
    struct Case {
        const char* what;
        std::function<plist_t()> value;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"data", [&] { return plist_new_data(json.data(), json.size()); }, json},
        {"empty data", [] { return plist_new_data("", 0); }, std::string()},
        {"string holding JSON", [&] { return plist_new_string(json.c_str()); }, std::nullopt},
        {"number", [] { return plist_new_uint(7); }, std::nullopt},
        {"dictionary", [] { return plist_new_dict(); }, std::nullopt},
    };
    for (bool binary : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (binary ? " (binary)" : " (XML)"));
            writeFile(plist(), plistWith(c.value, binary));
            auto got = read();
            if (!c.expected) {
                EXPECT_FALSE(got.has_value());
            } else {
                ASSERT_TRUE(got.has_value());
                EXPECT_EQ(std::string(got->begin(), got->end()), *c.expected);
            }
        }
    }
}

TEST_F(UserDefaultsTest, AnUnreadableStoreIsNoValue) {
    EXPECT_FALSE(read().has_value()) << "nothing written yet";
    writeFile(plist(), "not a property list at all");
    EXPECT_FALSE(read().has_value());
    writeFile(plist(), "");
    EXPECT_FALSE(read().has_value());
    writeFile(plist(), "bplist00");  // a truncated binary header
    EXPECT_FALSE(read().has_value());
    std::filesystem::remove(plist());
    std::filesystem::create_directories(plist());  // a folder where the file should be
    EXPECT_FALSE(read().has_value());
    context.containerRoot = dir.path() / "missing-root";
    EXPECT_FALSE(read().has_value());
}

TEST_F(UserDefaultsTest, EachReadSeesTheLatestWrite) {
    auto store = UserDefaults::make(kSuite);
    ASSERT_TRUE(store.has_value());
    writeFile(plist(), plistWith([] { return plist_new_data("one", 3); }, true));
    EXPECT_EQ(store->data("k")->size(), 3u);
    writeFile(plist(), plistWith([] { return plist_new_data("three", 5); }, true));
    EXPECT_EQ(store->data("k")->size(), 5u);
}

TEST(UserDefaultsSuiteTest, SuiteNamesThatAreNotPlainNamesOpenNoStore) {
    for (const char* name : {"", "a/b", "..", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UserDefaults::make(name).has_value());
    }
    EXPECT_TRUE(UserDefaults::make("group.com.example").has_value());
}

}  // namespace
