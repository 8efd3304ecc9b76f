// LST reader and writer: round trip, the record reads at the ends of the
// list, the open failures and the header lines, all on written fixtures.
#include <gtest/gtest.h>

#include <cstring>

#include "base/byteorder.h"
#include "files/lst.h"
#include "files/lstformat.h"
#include "files/lstwrite.h"
#include "files/readers.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

const std::string head42(42, 'A'); // fills the field: no NUL

std::vector<lstentry> sample() {
    return {
        {"\x82\xa0", -1, 812, 40},       // あ, ordinary entry
        {"kanji", 5, 77, 99},            // kanji dictionary page 5
        {head42, -1, 0xFFFFFFFF, 32000}, // widest headword, largest fields
    };
}

int openout(const std::string &path, std::string &out) {
    int r = 0;
    out = capture([&] { r = lstopen(rs.lst, path.c_str()); });
    return r;
}

} // namespace

TEST(lst, roundtrip) {
    tempdir t;
    const std::string bytes = lstbuild(sample());
    ASSERT_EQ(bytes.size(), 54u * 4);
    EXPECT_EQ(get32le(bytes.data() + 42), 3u);
    const std::string path = t.write("list/a.lst", bytes);
    ASSERT_EQ(lstopen(rs.lst, path.c_str()), 0);

    lstrec r;
    ASSERT_EQ(lstread(rs.lst, 1, r), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(r.raw), 54), bytes.substr(54, 54));
    EXPECT_EQ(lstheadword(r), "\x82\xa0");
    EXPECT_EQ(lstkanjipage(r), -1);
    EXPECT_EQ(lstpos(r).page, 812u);
    EXPECT_EQ(lstpos(r).offset, 40u);

    ASSERT_EQ(lstread(rs.lst, 2, r), 0);
    EXPECT_EQ(lstheadword(r), "kanji");
    EXPECT_EQ(lstkanjipage(r), 5);
    EXPECT_EQ(lstpos(r).page, 5u); // the kanji page, at offset 0
    EXPECT_EQ(lstpos(r).offset, 0u);
    EXPECT_EQ(lstrawpos(r).page, 77u); // the stored fields, for the suffix builder
    EXPECT_EQ(lstrawpos(r).offset, 99u);

    ASSERT_EQ(lstread(rs.lst, 3, r), 0); // record K
    EXPECT_EQ(lstheadword(r), head42);
    EXPECT_EQ(lstpos(r).page, 0xFFFFFFFFu);
    EXPECT_EQ(lstpos(r).offset, 32000u);

    EXPECT_EQ(lstread(rs.lst, 0, r), -1);
    EXPECT_EQ(lstread(rs.lst, 4, r), -1); // K + 1
    EXPECT_EQ(lstread(rs.lst, 0xFFFFFFFF, r), -1);
    EXPECT_EQ(lstclose(rs.lst), 0);
    EXPECT_EQ(lstclose(rs.lst), -1);
    EXPECT_EQ(lstread(rs.lst, 1, r), -1);
    EXPECT_EQ(lstnext(rs.lst, 0, r), -1);
    EXPECT_EQ(lsthead(rs.lst), -1);
}

TEST(lst, kanjipagefield) {
    // Bytes 42-45 decide: all 0xFF is an ordinary entry, anything else a kanji page.
    struct row {
        const char *field;
        uint32_t page, offset;
    } rows[] = {
        {"FFFFFFFF", 10, 20},
        {"05000000", 5, 0},
        {"00000000", 0, 0},
        {"FEFFFFFF", 0xFFFFFFFE, 0},
    };
    for (const auto &x : rows) {
        lstrec r{};
        std::string rec = std::string(42, 'x') + h(x.field) + h("0A000000 14000000");
        std::memcpy(r.raw, rec.data(), 54);
        EXPECT_EQ(lstpos(r).page, x.page) << x.field;
        EXPECT_EQ(lstpos(r).offset, x.offset) << x.field;
        EXPECT_EQ(lstrawpos(r).page, 10u);
        EXPECT_EQ(lstrawpos(r).offset, 20u);
    }
}

TEST(lst, next) {
    tempdir t;
    // Two whole records and a trailing partial one, which is not a record.
    std::string bytes = lstbuild(sample());
    bytes.resize(54 * 3 + 30);
    const std::string path = t.write("a.lst", bytes);
    ASSERT_EQ(lstopen(rs.lst, path.c_str()), 0);
    lstrec r;
    ASSERT_EQ(lstnext(rs.lst, 0, r), 0);
    EXPECT_EQ(lstheadword(r), "\x82\xa0");
    ASSERT_EQ(lstnext(rs.lst, 1, r), 0);
    EXPECT_EQ(lstheadword(r), "kanji");
    EXPECT_EQ(lstnext(rs.lst, 1, r), -1);
    EXPECT_EQ(lstnext(rs.lst, 1, r), -1);
    // Flag 0 starts over whatever was read; flag 1 goes on from any read.
    ASSERT_EQ(lstread(rs.lst, 2, r), 0);
    ASSERT_EQ(lstnext(rs.lst, 0, r), 0);
    EXPECT_EQ(lstheadword(r), "\x82\xa0");
    ASSERT_EQ(lstread(rs.lst, 1, r), 0);
    ASSERT_EQ(lstnext(rs.lst, 1, r), 0);
    EXPECT_EQ(lstheadword(r), "kanji");
    // The header still says 3: record 3 is missing and fails at the read.
    EXPECT_EQ(lstread(rs.lst, 3, r), -1);
    lstclose(rs.lst);
}

TEST(lst, countbeyondrecords) {
    tempdir t;
    std::string bytes = lstbuild(sample());
    put32le(bytes.data() + lstocount, 1000000);
    const std::string path = t.write("a.lst", bytes);
    ASSERT_EQ(lstopen(rs.lst, path.c_str()), 0);
    lstrec r;
    EXPECT_EQ(lstread(rs.lst, 3, r), 0);
    EXPECT_EQ(lstread(rs.lst, 4, r), -1);
    EXPECT_EQ(lstread(rs.lst, 1000000, r), -1);
    // lstnext ignores the count and stops at the end of the file.
    int n = 0;
    for (int flag = 0; lstnext(rs.lst, flag, r) == 0; flag = 1)
        n++;
    EXPECT_EQ(n, 3);
    lstclose(rs.lst);
}

TEST(lst, openfailures) {
    tempdir t;
    const std::string good = t.write("good.lst", lstbuild(sample()));
    const std::string shortfile = t.write("short.lst", lstbuild({}).substr(0, 53));
    std::string out;

    EXPECT_EQ(capture([] { EXPECT_EQ(lstopen(rs.lst, nullptr), -1); }),
              "kotomaru: LSTファイルがありません\n");
    const std::string missing = t.path() + "/none.lst";
    EXPECT_EQ(openout(missing, out), -1);
    EXPECT_EQ(out, "kotomaru: LSTファイル " + missing + " がオープンできません\n");
    EXPECT_EQ(openout(shortfile, out), -1);
    EXPECT_EQ(out, "kotomaru: LSTファイルヘッダーが読めません\n");
    EXPECT_EQ(lstclose(rs.lst), -1); // closed again after the header failure

    // An empty list (header only) opens; it has no records.
    const std::string empty = t.write("empty.lst", lstbuild({}));
    ASSERT_EQ(openout(empty, out), 0);
    lstrec r;
    EXPECT_EQ(lstread(rs.lst, 1, r), -1);
    EXPECT_EQ(lstnext(rs.lst, 0, r), -1);
    EXPECT_EQ(lstclose(rs.lst), 0);
    // A second open fails silently and leaves the first file open.
    ASSERT_EQ(openout(good, out), 0);
    EXPECT_EQ(openout(empty, out), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(lstread(rs.lst, 3, r), 0);
    EXPECT_EQ(lstclose(rs.lst), 0);
}

TEST(lst, head) {
    tempdir t;
    const std::string path = t.write("list/d300000.lst", lstbuild(sample()));
    ASSERT_EQ(lstopen(rs.lst, path.c_str()), 0);
    EXPECT_EQ(capture([] { EXPECT_EQ(lsthead(rs.lst), 0); }),
              "《LSTヘッダー情報》\n   LSTファイル名: " + path + "\n   LSTデータ件数: 3\n\n");
    lstclose(rs.lst);
}
