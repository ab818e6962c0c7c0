// The bounds a store must keep before the property-list parser sees it.
#include "platform/foundation/property_list_check.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/user_defaults.hpp"
#include "support/plist_builder.hpp"
#include "support/test_support.hpp"

namespace {

using foundation::propertyListProblem;
using testing_support::BinaryPlistBuilder;

const std::string kRecord = R"({"caloriesConsumed":1})";

// A store holding the record under "k", and `extra` under "extra", in the binary form.
std::string storeWith(BinaryPlistBuilder& b, BinaryPlistBuilder::Ref extra) {
    const auto k = b.ascii("k"), e = b.ascii("extra"), record = b.data(kRecord);
    return b.finish(b.dict({k, e}, {record, extra}));
}

std::string nestedXml(int levels) {
    std::string s = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>";
    for (int i = 0; i < levels; ++i) s += "<array>";
    for (int i = 0; i < levels; ++i) s += "</array>";
    return s + "</dict></plist>";
}

TEST(PropertyListCheckTest, StoresAsWrittenPassAndSharedValuesCountOncePerPlace) {
    plist_t dict = plist_new_dict();
    plist_dict_set_item(dict, "k", plist_new_data(kRecord.data(), kRecord.size()));
    plist_t list = plist_new_array();
    for (int i = 0; i < 50; ++i) plist_array_append_item(list, plist_new_string("same"));
    plist_dict_set_item(dict, "list", list);
    for (bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        char* out = nullptr;
        std::uint32_t length = 0;
        binary ? plist_to_bin(dict, &out, &length) : plist_to_xml(dict, &out, &length);
        const std::string bytes(out, length);
        std::free(out);
        EXPECT_EQ(propertyListProblem(bytes), std::nullopt);
        const auto value = foundation::dataValueInPropertyList(bytes, "k");
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(std::string(value->begin(), value->end()), kRecord);
    }
    plist_free(dict);

    // One small value referred to from many places, as a writer that shares equal values does.
    BinaryPlistBuilder b;
    const auto leaf = b.ascii("same");
    const std::string shared =
        storeWith(b, b.array(std::vector<BinaryPlistBuilder::Ref>(1000, leaf)));
    EXPECT_EQ(propertyListProblem(shared), std::nullopt);
    EXPECT_TRUE(foundation::dataValueInPropertyList(shared, "k").has_value());
}

TEST(PropertyListCheckTest, StoresPastTheBoundsAreRefusedBeforeParsing) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    std::vector<Case> cases;
    {
        // Each array refers twice to the one before: 2^60 values once expanded.
        BinaryPlistBuilder b;
        auto last = b.array({});
        for (int i = 0; i < 60; ++i) last = b.array({last, last});
        cases.push_back({"shared references that expand", storeWith(b, last), "too many objects"});
    }
    {
        // A megabyte of data, placed a hundred times: far more memory than the file's size.
        BinaryPlistBuilder b;
        const auto big = b.data(std::string(1 << 20, 'x'));
        cases.push_back({"shared data that expands",
                         storeWith(b, b.array(std::vector<BinaryPlistBuilder::Ref>(100, big))),
                         "values larger"});
    }
    {
        BinaryPlistBuilder b;
        const auto self = b.reserve();
        b.set(self, {self});
        cases.push_back({"an array that holds itself", storeWith(b, self), "cycle"});
    }
    {
        BinaryPlistBuilder b;
        auto inner = b.array({});
        for (int i = 0; i < 100'000; ++i) inner = b.array({inner});
        cases.push_back({"binary nested 100,000 deep", storeWith(b, inner), "nesting deeper"});
    }
    {
        BinaryPlistBuilder b;
        const auto one = b.integer(1);
        cases.push_back({"more values than the limit",
                         storeWith(b, b.array(std::vector<BinaryPlistBuilder::Ref>(300'000, one))),
                         "too many objects"});
    }
    {
        BinaryPlistBuilder b;
        std::string bytes = storeWith(b, b.array({9999}));
        cases.push_back({"a reference past the table", bytes, "reference outside"});
        std::string badTable = bytes;
        badTable[badTable.size() - 1] = '\x7f';  // the offset table's place
        cases.push_back({"an offset table past the end", badTable, "offset table"});
        std::string badRoot = bytes;
        badRoot[badRoot.size() - 9] = '\x7f';  // the root object
        cases.push_back({"a root past the table", badRoot, "root object"});
        cases.push_back({"cut short", bytes.substr(0, 30), "cut short"});
    }
    cases.push_back({"XML nested 200,000 deep", nestedXml(200'000), "nesting deeper"});
    cases.push_back({"an XML element never closed", "<plist><dict><key", "unclosed"});
    cases.push_back({"empty", "", "empty"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto problem = propertyListProblem(c.bytes);
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.why), std::string::npos) << *problem;
        EXPECT_FALSE(foundation::dataValueInPropertyList(c.bytes, "k").has_value());
    }
    // Nesting up to the limit is still a store.
    EXPECT_EQ(propertyListProblem(nestedXml(256)), std::nullopt);
    EXPECT_NE(propertyListProblem(nestedXml(257)), std::nullopt);
}

TEST(PropertyListCheckTest, OnlyRegularFilesAreReadAndNeverWaitedFor) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "file", fifo = dir.path() / "fifo";
    testing_support::writeFile(file, "12345");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    using Status = foundation::BoundedRead::Status;
    struct Case {
        std::string path;
        std::size_t limit;
        Status status;
        const char* why;
    };
    const Case cases[] = {
        {file.string(), 5, Status::read, ""},
        {file.string(), 4, Status::refused, "larger"},
        {fifo.string(), 5, Status::refused, "not a regular file"},
        {dir.path().string(), 5, Status::refused, "folder"},
        {"/dev/zero", 5, Status::refused, "not a regular file"},
        {(dir.path() / "missing").string(), 5, Status::missing, ""},
        {(file / "below").string(), 5, Status::missing, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = foundation::readRegularFile(c.path, c.limit);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.why.find(c.why), std::string::npos) << r.why;
        if (c.status == Status::read) {
            EXPECT_EQ(r.bytes, "12345");
        }
    }
}

}  // namespace
