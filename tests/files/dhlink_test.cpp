// DHLINK reader and writer: round trip of the 16-byte records, reads past
// the end or cut short, and the open failures.
#include <gtest/gtest.h>

#include <cstring>

#include "files/dhlink.h"
#include "files/dhlinkwrite.h"
#include "files/readers.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

std::string rec(uint32_t n) {
    unsigned char out[linkrecsize];
    std::memset(out, '?', sizeof out);
    if (linkread(rs.link, n, out) != 0) return "FAIL";
    return std::string(reinterpret_cast<char *>(out), sizeof out);
}

int openout(const char *path, std::string &out) {
    int r = 0;
    out = capture([&] { r = linkopen(rs.link, path); });
    return r;
}

} // namespace

TEST(dhlink, roundtrip) {
    tempdir t;
    const std::string bytes = dhlinkbuild({"ABCD", "ABCDEFGH", "ABCDEFGHIJ"});
    ASSERT_EQ(bytes.size(), 48u);
    const std::string path = t.write("data/dhlink02.tbl", bytes);
    ASSERT_EQ(linkopen(rs.link, path.c_str()), 0);
    EXPECT_EQ(hexof(rec(1)), hexof("ABCD" + std::string(12, '\0')));
    EXPECT_EQ(hexof(rec(2)), hexof("ABCDEFGH" + std::string(8, '\0'))); // no NUL in the name
    EXPECT_EQ(hexof(rec(3)), hexof("ABCDEFGH" + std::string(8, '\0'))); // cut at 8
    EXPECT_EQ(rec(1).substr(0, 4), "ABCD");                             // any order, one seek each
    EXPECT_EQ(rec(4), "FAIL");
    EXPECT_EQ(rec(0), "FAIL");
    EXPECT_EQ(rec(0xFFFFFFFF), "FAIL");
    EXPECT_EQ(linkclose(rs.link), 0);
    EXPECT_EQ(linkclose(rs.link), -1);
    EXPECT_EQ(rec(1), "FAIL");
}

TEST(dhlink, partialrecord) {
    tempdir t;
    const std::string path = t.write("t.tbl", dhlinkbuild({"ONE", "TWO"}).substr(0, 26));
    ASSERT_EQ(linkopen(rs.link, path.c_str()), 0);
    EXPECT_NE(rec(1), "FAIL");
    EXPECT_EQ(rec(2), "FAIL");
    linkclose(rs.link);
}

TEST(dhlink, openfailures) {
    tempdir t;
    std::string out;
    EXPECT_EQ(openout(nullptr, out), -1);
    EXPECT_EQ(out, "kotomaru: DHLINKファイルがありません\n");
    const std::string missing = t.path() + "/data/dhlink09.tbl";
    EXPECT_EQ(openout(missing.c_str(), out), -1);
    EXPECT_EQ(out, "kotomaru: DHLINKファイル " + missing + " がオープンできません\n");
    // Nothing is read at opening: an empty table opens and has no records.
    const std::string empty = t.write("empty.tbl", "");
    ASSERT_EQ(openout(empty.c_str(), out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(rec(1), "FAIL");
    // A second open fails silently and keeps the first table.
    const std::string other = t.write("other.tbl", dhlinkbuild({"X"}));
    EXPECT_EQ(openout(other.c_str(), out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(rec(1), "FAIL");
    EXPECT_EQ(linkclose(rs.link), 0);
    ASSERT_EQ(linkopen(rs.link, other.c_str()), 0);
    EXPECT_EQ(rec(1).substr(0, 2), std::string("X\0", 2));
    linkclose(rs.link);
}
