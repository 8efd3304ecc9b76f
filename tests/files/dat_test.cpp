// DAT reader and writer: round trip, the entry copy at a position, the page
// cache, the directory checks, the open failures, the header lines and the
// -zd page dump, all on written fixtures.
#include <gtest/gtest.h>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "files/dat.h"
#include "files/datformat.h"
#include "files/datwrite.h"
#include "files/readers.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

int openout(const std::string &path, std::string &out) {
    int r = 0;
    out = capture([&] { r = datopen(rs.dat, path.c_str()); });
    return r;
}

// Opens a DAT file of the given pages in t.
std::string opendat(const tempdir &t, const std::vector<std::string> &pages) {
    const std::string path = t.write("data/d.dat", datbuild(pages));
    EXPECT_EQ(datopen(rs.dat, path.c_str()), 0);
    return path;
}

std::string textat(uint32_t page, uint32_t offset) {
    std::string out = "untouched";
    if (dattext(rs.dat, page, offset, out) != 0) return "FAIL";
    return out;
}

} // namespace

TEST(dat, roundtrip) {
    tempdir t;
    const std::vector<std::string> pages = {"first\rentry\r\rsecond\r", "", "\x82\xa0\xf0\x40\r"};
    const std::string bytes = datbuild(pages);
    EXPECT_EQ(get32le(bytes.data()), 3u);
    // Directory right after the count, page data after the directory.
    EXPECT_EQ(get32le(bytes.data() + 4), 28u);
    EXPECT_EQ(get32le(bytes.data() + 8), 20u);
    EXPECT_EQ(bytes.substr(28, 20), pages[0]);
    opendat(t, pages);
    EXPECT_EQ(datgetcount(rs.dat), 3u);
    for (uint32_t p = 1; p <= 3; p++) {
        ASSERT_EQ(datpage(rs.dat, p), 0) << p;
        EXPECT_EQ(std::string(datgetpage(rs.dat), datgetlen(rs.dat)), pages[p - 1]);
        EXPECT_EQ(datgetpage(rs.dat)[datgetlen(rs.dat)], '\0');
    }
    EXPECT_EQ(textat(1, 0), "first\nentry\n");
    EXPECT_EQ(textat(1, 13), "second\n");
    EXPECT_EQ(textat(2, 0), "FAIL"); // an empty page has no offset 0
    EXPECT_EQ(textat(3, 0), "\x82\xa0\xf0\x40\n");
    EXPECT_EQ(datclose(rs.dat), 0);
    EXPECT_EQ(datclose(rs.dat), -1);
    EXPECT_EQ(datgetpage(rs.dat), nullptr);
    EXPECT_EQ(datgetlen(rs.dat), 0u);
    EXPECT_EQ(datgetcount(rs.dat), 0u);
    EXPECT_EQ(datpage(rs.dat, 1), -1);
    EXPECT_EQ(textat(1, 0), "FAIL");
    EXPECT_EQ(dathead(rs.dat), -1);
    EXPECT_EQ(datdump(rs.dat, 1, 1), -1);
}

TEST(dat, text) {
    tempdir t;
    // Page 1: X CR Y CR CR Z CR. Page 2 has no empty line and no final CR.
    opendat(t, {"X\rY\r\rZ\r", "AB\rCD", "A\r\r\r\rB"});
    struct row {
        uint32_t page, offset;
        const char *want;
    } rows[] = {
        {1, 0, "X\nY\n"},
        {1, 2, "Y\n"},
        {1, 4, "\nZ\n"}, // the second CR of the pair: it ends nothing by itself
        {1, 5, "Z\n"},
        {1, 6, "\n"},   // a final CR alone
        {1, 7, "FAIL"}, // offset = length
        {1, 0xFFFFFFFF, "FAIL"},
        {2, 0, "AB\nCD"},
        {2, 4, "D"},
        {3, 1, "\n"}, // CR CR CR CR: the copy stops at the first pair
        {3, 2, "\n"},
        {0, 0, "FAIL"},
        {4, 0, "FAIL"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(textat(r.page, r.offset), r.want) << r.page << "." << r.offset;
    datclose(rs.dat);
}

TEST(dat, longentry) {
    // An entry longer than 4096 bytes, up to a whole page, is copied whole.
    resetall();
    tempdir t;
    std::string page(datmaxpage, 'a');
    page[5000] = '\r';
    page[5001] = '\r';
    page[datmaxpage - 1] = '\r';
    opendat(t, {page});
    std::string text;
    ASSERT_EQ(dattext(rs.dat, 1, 0, text), 0);
    EXPECT_EQ(text, std::string(5000, 'a') + "\n");
    ASSERT_EQ(dattext(rs.dat, 1, 5002, text), 0);
    EXPECT_EQ(text, std::string(datmaxpage - 5003, 'a') + "\n");
    datclose(rs.dat);
}

TEST(dat, pagerange) {
    tempdir t;
    opendat(t, {});
    EXPECT_EQ(datpage(rs.dat, 1), -1); // 0 pages
    EXPECT_EQ(datpage(rs.dat, 0), -1);
    datclose(rs.dat);
    opendat(t, {"a", "b", "c"});
    EXPECT_EQ(datpage(rs.dat, 0), -1);
    EXPECT_EQ(datpage(rs.dat, 3), 0);
    EXPECT_EQ(datpage(rs.dat, 4), -1);
    EXPECT_EQ(datpage(rs.dat, 0xFFFFFFFF), -1);
    datclose(rs.dat);
}

TEST(dat, directory) {
    // Build, patch one field of page 2's directory entry, load page 2.
    struct row {
        const char *name;
        size_t field;
        uint32_t value; // 0xFFFFFFFF: the page's own length
        int want;
    } rows[] = {
        {"length 32000", datolength, 32000, 0},
        {"length 32001", datolength, 32001, -1},
        {"length 0xFFFFFFFF", datolength, 0xFFFFFFFF, -1},
        {"offset past the end", datooffset, 1000000, -1},
        {"data running past the end", datooffset, 100, -1},
        {"offset 0xFFFFFFFF", datooffset, 0xFFFFFFFF, -1},
    };
    for (const auto &r : rows) {
        resetall();
        tempdir t;
        std::string bytes = datbuild({"one\r", std::string(32000, 'x')});
        put32le(bytes.data() + datdirpos(2) + r.field, r.value);
        const std::string path = t.write("d.dat", bytes);
        ASSERT_EQ(datopen(rs.dat, path.c_str()), 0);
        EXPECT_EQ(datpage(rs.dat, 2), r.want) << r.name;
        EXPECT_EQ(datgetlen(rs.dat), r.want == 0 ? 32000u : 0u) << r.name;
        datclose(rs.dat);
    }
    // A count far beyond the directory: the missing entries fail at the read.
    resetall();
    tempdir t;
    std::string bytes = datbuild({"one\r"});
    put32le(bytes.data(), 0xFFFFFFFF);
    const std::string path = t.write("d.dat", bytes);
    ASSERT_EQ(datopen(rs.dat, path.c_str()), 0);
    EXPECT_EQ(datpage(rs.dat, 1), 0);
    EXPECT_EQ(datpage(rs.dat, 2), -1);
    EXPECT_EQ(datpage(rs.dat, 0xFFFFFFFF), -1);
    capture([] { EXPECT_EQ(datdump(rs.dat, 1, 0xFFFFFFFF), -1); });
    datclose(rs.dat);
}

TEST(dat, cache) {
    // The dictionary does not change during a run, so the cache is only
    // seen in what it forgets.
    tempdir t;
    const std::string path = opendat(t, {"one one\r", std::string(32001, 'x')});
    ASSERT_EQ(datpage(rs.dat, 1), 0);
    EXPECT_EQ(datgetlen(rs.dat), 8u);
    EXPECT_EQ(textat(1, 0), "one one\n");
    // A failed load forgets the cached page; an entry is then read alone,
    // leaving the cache as it is, and page 1 loads again.
    EXPECT_EQ(datpage(rs.dat, 2), -1);
    EXPECT_EQ(datgetlen(rs.dat), 0u);
    EXPECT_EQ(textat(1, 0), "one one\n");
    EXPECT_EQ(datgetlen(rs.dat), 0u);
    ASSERT_EQ(datpage(rs.dat, 1), 0);
    EXPECT_EQ(datgetlen(rs.dat), 8u);
    // A page out of range leaves the loaded page as it is.
    EXPECT_EQ(datpage(rs.dat, 3), -1);
    EXPECT_EQ(datgetlen(rs.dat), 8u);
    // Closing forgets it too: a file changed between runs is read afresh.
    datclose(rs.dat);
    savefile(path.c_str(), datbuild({"third\r"}));
    ASSERT_EQ(datopen(rs.dat, path.c_str()), 0);
    EXPECT_EQ(textat(1, 0), "third\n");
    datclose(rs.dat);
}

TEST(dat, openfailures) {
    tempdir t;
    std::string out;
    EXPECT_EQ(capture([] { EXPECT_EQ(datopen(rs.dat, nullptr), -1); }),
              "kotomaru: DATファイルがありません\n");
    const std::string missing = t.path() + "/data/none.dat";
    EXPECT_EQ(openout(missing, out), -1);
    EXPECT_EQ(out, "kotomaru: DATファイル " + missing + " がオープンできません\n");
    const std::string shortfile = t.write("short.dat", h("010000"));
    EXPECT_EQ(openout(shortfile, out), -1);
    EXPECT_EQ(out, "kotomaru: DATファイルヘッダーが読めません\n");
    EXPECT_EQ(datclose(rs.dat), -1);
    // The count alone opens, the file too short for its directory (damage,
    // said); the pages it announces fail at the directory.
    const std::string bare = t.write("bare.dat", h("02000000"));
    ASSERT_EQ(openout(bare, out), 0);
    EXPECT_EQ(out, "kotomaru: DATファイルヘッダーが読めません\n");
    EXPECT_EQ(datgetcount(rs.dat), 2u);
    EXPECT_EQ(datpage(rs.dat, 1), -1);
    EXPECT_EQ(datclose(rs.dat), 0);
    // A second open fails silently; the open file and its page stay.
    const std::string good = t.write("good.dat", datbuild({"kept\r"}));
    ASSERT_EQ(openout(good, out), 0);
    ASSERT_EQ(datpage(rs.dat, 1), 0);
    EXPECT_EQ(openout(bare, out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(datgetcount(rs.dat), 1u);
    EXPECT_EQ(textat(1, 0), "kept\n");
    datclose(rs.dat);
}

TEST(dat, head) {
    tempdir t;
    const std::string path = opendat(t, {"a", "b"});
    EXPECT_EQ(capture([] { EXPECT_EQ(dathead(rs.dat), 0); }),
              "《DATヘッダー情報》\n   DATファイル名: " + path + "\n   DATページ総数: 2\n\n");
    datclose(rs.dat);
}

TEST(dat, dump) {
    tempdir t;
    opendat(t, {"AB\rCD\r", "X\r\r\r", "\x82\xa0\r\rY"});
    std::string out;
    int r = 0;
    out = capture([&] { r = datdump(rs.dat, 1, 3); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out, "《DATページダンプ》\nDATページ番号: 1\n  DATページ長: 6\n\n"
                   "AB\nCD\n\n"
                   "《DATページダンプ》\nDATページ番号: 2\n  DATページ長: 4\n\n"
                   "X\n\n" // X CR CR CR ends with one line end, then the newline
                   "《DATページダンプ》\nDATページ番号: 3\n  DATページ長: 5\n\n"
                   "\x82\xa0\n\nY\n");
    // The dump leaves the page as stored: entries are still copied from it.
    EXPECT_EQ(textat(3, 0), "\x82\xa0\n");
    EXPECT_EQ(textat(2, 0), "X\n");

    out = capture([&] { r = datdump(rs.dat, 3, 2); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out, "");
    // From N - 1 past the end: two pages, then the dump stops.
    out = capture([&] { r = datdump(rs.dat, 2, 8); });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(out.find("DATページ番号: 1\n"), std::string::npos);
    EXPECT_NE(out.find("DATページ番号: 2\n"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\x82\xa0\n\nY\n"));
    // A page of line ends only shrinks to one, never before the start.
    datclose(rs.dat);
    opendat(t, {"\r\r\r", ""});
    out = capture([&] { r = datdump(rs.dat, 1, 2); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(out, "《DATページダンプ》\nDATページ番号: 1\n  DATページ長: 3\n\n\n\n"
                   "《DATページダンプ》\nDATページ番号: 2\n  DATページ長: 0\n\n\n");
    datclose(rs.dat);
}
