// DN reader and writer: round trips, item bounds, the open messages, the
// header report, and damaged files made by patching a valid one.
#include <gtest/gtest.h>

#include "base/byteorder.h"
#include "files/dn.h"
#include "files/dnwrite.h"
#include "files/lst.h"
#include "files/lstwrite.h"
#include "files/readers.h"
#include "files/sls.h"
#include "files/slswrite.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

// Items 1..4: three numbers, none, two, one.
const std::vector<numlist> sample = {{5, 6, 7}, {}, {0xFFFFFFFFu, 1}, {42}};

} // namespace

TEST(dn, roundtrip) {
    for (uint32_t itemsize : {12u, 20u}) {
        resetall();
        tempdir t;
        std::string p = t.write("index/dn310000.idx", dnbuild(sample, itemsize));
        ASSERT_EQ(dnopen(rs.dn, p.c_str()), 0);
        for (uint32_t n = 1; n <= sample.size(); n++) {
            numlist l{99};
            EXPECT_EQ(dnitem(rs.dn, n, l), 0) << n;
            EXPECT_EQ(l, sample[n - 1]) << "item " << n << " size " << itemsize;
        }
        numlist l{99};
        EXPECT_EQ(dnitem(rs.dn, 0, l), -1);
        EXPECT_TRUE(l.empty());
        EXPECT_EQ(dnitem(rs.dn, 5, l), -1);
        EXPECT_EQ(dnitem(rs.dn, 0xFFFFFFFFu, l), -1);
        // A failed lookup leaves the reader usable.
        EXPECT_EQ(dnitem(rs.dn, 4, l), 0);
        EXPECT_EQ(l, numlist{42});
        EXPECT_EQ(dnclose(rs.dn), 0);
        EXPECT_EQ(dnclose(rs.dn), -1);
        EXPECT_EQ(dnitem(rs.dn, 1, l), -1);
    }
}

TEST(dn, emptyfile) {
    tempdir t;
    std::string p = t.write("dn.idx", dnbuild({}));
    ASSERT_EQ(dnopen(rs.dn, p.c_str()), 0);
    numlist l;
    EXPECT_EQ(dnitem(rs.dn, 1, l), -1);
    EXPECT_EQ(dnclose(rs.dn), 0);
}

TEST(dn, headerreport) {
    tempdir t;
    std::string p = t.write("index/dn310000.idx", dnbuild(sample));
    EXPECT_EQ(capture([] { EXPECT_EQ(dnhead(rs.dn), -1); }), "");
    ASSERT_EQ(dnopen(rs.dn, p.c_str()), 0);
    std::string out = capture([] { EXPECT_EQ(dnhead(rs.dn), 0); });
    EXPECT_EQ(out, "《漢字検索DNインデックスヘッダー情報》\n"
                   "    DNファイル名: " +
                       p +
                       "\n"
                       "  ヘッダーサイズ: 64\n"
                       "   LST要素番号表: 0x70\n"
                       "          項目数: 4\n"
                       "      項目サイズ: 12\n"
                       "\n");
    dnclose(rs.dn);
}

TEST(dn, openfailures) {
    tempdir t;
    std::string good = t.write("good.idx", dnbuild(sample));
    std::string shorthdr = t.write("short.idx", dnbuild(sample).substr(0, 63));
    const struct {
        const char *name;
        const char *path;
        std::string msg;
    } rows[] = {
        {"null path", nullptr, "kotomaru: DNインデックスファイルがありません\n"},
        {"missing", "/nonexistent/dn.idx",
         "kotomaru: DNインデックスファイル /nonexistent/dn.idx がオープンできません\n"},
        {"short header", shorthdr.c_str(),
         "kotomaru: DNインデックスファイルヘッダーが読めません\n"},
    };
    for (const auto &r : rows) {
        std::string out = capture([&] { EXPECT_EQ(dnopen(rs.dn, r.path), -1) << r.name; });
        EXPECT_EQ(out, r.msg) << r.name;
        EXPECT_EQ(dnclose(rs.dn), -1) << r.name; // left closed
    }
    // A second open fails silently and the first file stays open.
    ASSERT_EQ(dnopen(rs.dn, good.c_str()), 0);
    EXPECT_EQ(capture([&] { EXPECT_EQ(dnopen(rs.dn, shorthdr.c_str()), -1); }), "");
    numlist l;
    EXPECT_EQ(dnitem(rs.dn, 1, l), 0);
    EXPECT_EQ(l, sample[0]);
    EXPECT_EQ(dnclose(rs.dn), 0);
}

// Each row damages one field of a valid file, so that an item or a list
// lies past the end of the file; the lookup fails, allocates nothing
// unbounded and leaves the reader open. The file is damaged: said once,
// at open or at the read that runs past its end.
TEST(dn, damagedfields) {
    const std::string valid = dnbuild(sample);
    const size_t item1 = 64, item4 = 64 + 3 * 12;
    const struct {
        const char *field;
        std::string bytes;
        uint32_t n;
    } rows[] = {
        {"list length one number too many", patched32(valid, item4 + 4, 2), 4},
        {"list length of a billion", patched32(valid, item1 + 4, 0x40000000u), 1},
        {"list length at the maximum", patched32(valid, item1 + 4, 0xFFFFFFFFu), 1},
        {"list offset outside the file", patched32(valid, item1, 0x10000u), 1},
        {"list offset wrapping", patched32(valid, item1, 0xFFFFFFF0u), 1},
        {"table offset outside the file", patched32(valid, 8, 0xFFFFFFF0u), 1},
        {"item count of millions", patched32(valid, 40, 5000000u), 4000000u},
        {"item size of 4G", patched32(valid, 44, 0xFFFFFFFFu), 2},
        {"file cut inside the lists", valid.substr(0, valid.size() - 2), 4},
        {"file cut inside the items", valid.substr(0, 64 + 12 + 6), 2},
    };
    for (const auto &r : rows) {
        resetall();
        tempdir t;
        std::string p = t.write("dn.idx", r.bytes);
        numlist l{99};
        std::string out = capture([&] {
            ASSERT_EQ(dnopen(rs.dn, p.c_str()), 0) << r.field;
            EXPECT_EQ(dnitem(rs.dn, r.n, l), -1) << r.field;
            EXPECT_EQ(dnitem(rs.dn, r.n, l), -1) << r.field;
        });
        EXPECT_EQ(out, "kotomaru: DNインデックスファイルヘッダーが読めません\n") << r.field;
        EXPECT_TRUE(l.empty()) << r.field;
        EXPECT_EQ(dnclose(rs.dn), 0) << r.field;
    }
}

TEST(dn, itemsizezeroreadsthefirstitem) {
    // Every item then stands at the first one's place: odd, but bounded.
    resetall();
    tempdir t;
    std::string p = t.write("dn.idx", patched32(dnbuild(sample), 44, 0));
    ASSERT_EQ(dnopen(rs.dn, p.c_str()), 0);
    numlist l;
    EXPECT_EQ(dnitem(rs.dn, 3, l), 0);
    EXPECT_EQ(l, sample[0]);
    dnclose(rs.dn);
}

TEST(dn, listsheldtowhattheyname) {
    // Item 1 names three numbers, item 2 five. The total-stroke index names
    // records of the kanji list, the radical-stroke index radicals (items
    // of the radical file): a list is held to the larger of the open ones,
    // and to the file's size alone when none is open.
    tempdir t;
    const std::string dn = t.write("index/dn.idx", dnbuild({{1, 2, 3}, {1, 2, 3, 4, 5}}));
    std::vector<lstentry> recs(3);
    const std::string lst = t.write("list/d.lst", lstbuild(recs));
    std::vector<slsentry> items(4);
    const std::string sls4 = t.write("list/s4.sls", slsbuild(items, 16));
    items.resize(5);
    const std::string sls5 = t.write("list/s5.sls", slsbuild(items, 16));
    struct row {
        const char *name;
        const char *lst, *sls;
        bool five; // item 2 found
    } rows[] = {
        {"none open", nullptr, nullptr, true},
        {"three records", lst.c_str(), nullptr, false},
        {"four radicals", nullptr, sls4.c_str(), false},
        {"three records and five radicals", lst.c_str(), sls5.c_str(), true},
    };
    for (const row &r : rows) {
        ASSERT_EQ(dnopen(rs.dn, dn.c_str()), 0);
        dnlists(rs.dn, &rs.lst, &rs.sls);
        if (r.lst) {
            ASSERT_EQ(lstopen(rs.lst, r.lst), 0);
        }
        if (r.sls) {
            ASSERT_EQ(slsopen(rs.sls, r.sls), 0);
        }
        numlist l;
        EXPECT_EQ(dnitem(rs.dn, 1, l), 0) << r.name;
        EXPECT_EQ(dnitem(rs.dn, 2, l), r.five ? 0 : -1) << r.name;
        EXPECT_EQ(l.size(), r.five ? 5u : 0u) << r.name;
        dnclose(rs.dn);
        lstclose(rs.lst);
        slsclose(rs.sls);
    }
}
