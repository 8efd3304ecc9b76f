// SLS reader and writer: round trips, the item walk, item bounds, the open
// messages, the header report, and damaged files made by patching a valid one.
#include <gtest/gtest.h>

#include "base/byteorder.h"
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

constexpr uint32_t labelsize = 8, auxsize = 4, itemsize = labelsize + auxsize + 16;

// Items 1..4; the third has an empty list, the second a label filling its field.
const std::vector<slsentry> sample = {
    {"いち", "ab", {5, 6, 7}},
    {"にににに", "", {0xFFFFFFFFu}},
    {"さん", "", {}},
    {"し", "wxyz", {1, 2}},
};

// The whole item as it should come out of slsnext.
std::vector<unsigned char> itembytes(const slsentry &e, uint32_t listoff) {
    std::string b(itemsize, '\0');
    b.replace(0, e.label.size(), e.label);
    b.replace(labelsize, e.aux.size(), e.aux);
    put32le(b.data() + labelsize + auxsize + 8, listoff);
    put32le(b.data() + labelsize + auxsize + 12, uint32_t(e.nums.size()));
    return {b.begin(), b.end()};
}

} // namespace

TEST(sls, roundtrip) {
    tempdir t;
    std::string p = t.write("list/dl320.sls", slsbuild(sample, labelsize, auxsize));
    EXPECT_EQ(slslabelsize(rs.sls), 0u);
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    EXPECT_EQ(slslabelsize(rs.sls), labelsize);
    for (uint32_t n : {1u, 2u, 4u}) {
        numlist l{99};
        EXPECT_EQ(slsitem(rs.sls, n, l), 0) << n;
        EXPECT_EQ(l, sample[n - 1].nums) << n;
    }
    numlist l{99};
    EXPECT_EQ(slsitem(rs.sls, 3, l), -1); // an empty list fails
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(slsitem(rs.sls, 0, l), -1);
    EXPECT_EQ(slsitem(rs.sls, 5, l), -1);
    EXPECT_EQ(slsitem(rs.sls, 4, l), 0); // still usable
    EXPECT_EQ(slsclose(rs.sls), 0);
    EXPECT_EQ(slsclose(rs.sls), -1);
    EXPECT_EQ(slslabelsize(rs.sls), 0u);
    EXPECT_EQ(slsitem(rs.sls, 1, l), -1);
}

TEST(sls, walk) {
    tempdir t;
    std::string p = t.write("list/dl330.sls", slsbuild(sample, labelsize, auxsize));
    std::vector<unsigned char> item{1};
    EXPECT_EQ(slsnext(rs.sls, 0, item), -1); // nothing open
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    const uint32_t offs[] = {0, 12, 16, 16};
    for (int round = 0; round < 2; round++) {
        for (size_t i = 0; i < sample.size(); i++) {
            ASSERT_EQ(slsnext(rs.sls, i == 0 ? 0 : 1, item), 0) << i;
            EXPECT_EQ(item, itembytes(sample[i], offs[i])) << "item " << i + 1;
        }
        EXPECT_EQ(slsnext(rs.sls, 1, item), -1);
        EXPECT_TRUE(item.empty());
        EXPECT_EQ(slsnext(rs.sls, 1, item), -1);
        EXPECT_EQ(slsnext(rs.sls, 7, item), -1);
    }
    // Without a first call the walk starts at the first item too.
    slsclose(rs.sls);
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    ASSERT_EQ(slsnext(rs.sls, 1, item), 0);
    EXPECT_EQ(item, itembytes(sample[0], 0));
    slsclose(rs.sls);
}

TEST(sls, noitems) {
    tempdir t;
    std::string p = t.write("empty.sls", slsbuild({}, labelsize));
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    std::vector<unsigned char> item;
    EXPECT_EQ(slsnext(rs.sls, 0, item), -1);
    numlist l;
    EXPECT_EQ(slsitem(rs.sls, 1, l), -1);
    slsclose(rs.sls);
}

TEST(sls, headerreport) {
    tempdir t;
    std::string p = t.write("list/dl320.sls", slsbuild(sample, labelsize, auxsize));
    EXPECT_EQ(capture([] { EXPECT_EQ(slshead(rs.sls), -1); }), "");
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    std::string out = capture([] { EXPECT_EQ(slshead(rs.sls), 0); });
    EXPECT_EQ(out, "《漢字検索SLSヘッダー情報》\n"
                   "   SLSファイル名: " +
                       p +
                       "\n"
                       "  ヘッダーサイズ: 32\n"
                       "   LST要素番号表: 0x90\n"
                       "          項目数: 4\n"
                       "      項目サイズ: 28\n"
                       "    ラベルサイズ: 8\n"
                       "補助データサイズ: 4\n"
                       "\n");
    slsclose(rs.sls);
}

// Header fields that would make an item unreadable, or the walk stand still,
// are refused at open with the header message.
TEST(sls, openfailures) {
    tempdir t;
    const std::string valid = slsbuild(sample, labelsize, auxsize);
    const std::string hdrmsg = "kotomaru: SLSファイルヘッダーが読めません\n";
    std::string good = t.write("good.sls", valid);
    const struct {
        const char *name;
        std::string bytes; // empty: no file at the path
        std::string msg;
    } rows[] = {
        {"short header", valid.substr(0, 31), hdrmsg},
        {"item size 0", patched32(valid, 16, 0), hdrmsg},
        {"item size 65536", patched32(valid, 16, 65536), hdrmsg},
        {"item size 4G", patched32(valid, 16, 0xFFFFFFFFu), hdrmsg},
        {"item size below its fields", patched32(valid, 16, itemsize - 1), hdrmsg},
        {"label size beyond the item", patched32(valid, 20, 0xFFFFFFF0u), hdrmsg},
        {"aux size beyond the item", patched32(valid, 24, 13), hdrmsg},
    };
    for (const auto &r : rows) {
        std::string p = t.write("bad.sls", r.bytes);
        std::string out = capture([&] { EXPECT_EQ(slsopen(rs.sls, p.c_str()), -1) << r.name; });
        EXPECT_EQ(out, r.msg) << r.name;
        EXPECT_EQ(slsclose(rs.sls), -1) << r.name;
    }
    EXPECT_EQ(capture([] { EXPECT_EQ(slsopen(rs.sls, nullptr), -1); }),
              "kotomaru: SLSファイルがありません\n");
    EXPECT_EQ(capture([] { EXPECT_EQ(slsopen(rs.sls, "/nonexistent/dl320.sls"), -1); }),
              "kotomaru: SLSファイル /nonexistent/dl320.sls がオープンできません\n");

    // The largest item size is accepted.
    std::string big = t.write("big.sls", slsbuild({{"x", "", {3}}}, 65535 - 16));
    ASSERT_EQ(slsopen(rs.sls, big.c_str()), 0);
    numlist l;
    EXPECT_EQ(slsitem(rs.sls, 1, l), 0);
    EXPECT_EQ(l, numlist{3});
    // A second open fails silently; the first file stays open.
    EXPECT_EQ(capture([&] { EXPECT_EQ(slsopen(rs.sls, good.c_str()), -1); }), "");
    EXPECT_EQ(slslabelsize(rs.sls), 65535u - 16);
    EXPECT_EQ(slsclose(rs.sls), 0);
}

// Each row damages one field of a valid file, so that an item or a list
// lies past the end of the file; the lookup fails, allocates nothing
// unbounded and leaves the reader open. The file is damaged: said once,
// at open or at the read that runs past its end.
TEST(sls, damagedfields) {
    const std::string valid = slsbuild(sample, labelsize, auxsize);
    const size_t lists1 = 32 + labelsize + auxsize + 8; // item 1's list offset
    const size_t lists4 = 32 + 3 * itemsize + labelsize + auxsize + 8;
    const struct {
        const char *field;
        std::string bytes;
        uint32_t n;
    } rows[] = {
        {"list length one number too many", patched32(valid, lists4 + 4, 3), 4},
        {"list length of a billion", patched32(valid, lists1 + 4, 0x40000000u), 1},
        {"list length at the maximum", patched32(valid, lists1 + 4, 0xFFFFFFFFu), 1},
        {"list offset outside the file", patched32(valid, lists1, 0x10000u), 1},
        {"list offset wrapping", patched32(valid, lists1, 0xFFFFFFF8u), 1},
        {"table offset outside the file", patched32(valid, 8, 0xFFFFFFF0u), 1},
        {"item count of millions", patched32(valid, 12, 5000000u), 4000000u},
        {"file cut inside the items", valid.substr(0, 32 + itemsize + 5), 2},
    };
    for (const auto &r : rows) {
        resetall();
        tempdir t;
        std::string p = t.write("d.sls", r.bytes);
        numlist l{99};
        std::string out = capture([&] {
            ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0) << r.field;
            EXPECT_EQ(slsitem(rs.sls, r.n, l), -1) << r.field;
            EXPECT_EQ(slsitem(rs.sls, r.n, l), -1) << r.field;
        });
        EXPECT_EQ(out, "kotomaru: SLSファイルヘッダーが読めません\n") << r.field;
        EXPECT_TRUE(l.empty()) << r.field;
        EXPECT_EQ(slsclose(rs.sls), 0) << r.field;
    }
}

// However the header misplaces the end of the items, the walk ends.
TEST(sls, walkends) {
    const std::string valid = slsbuild(sample, labelsize, auxsize);
    const struct {
        const char *field;
        std::string bytes;
        int items; // delivered before the end
    } rows[] = {
        {"table offset 4G", patched32(valid, 8, 0xFFFFFFFFu), 4}, // then a short read
        {"table offset inside the header", patched32(valid, 8, 8), 0},
        {"table offset mid-item", patched32(valid, 8, 32 + itemsize + 1), 2},
        {"file cut inside an item", valid.substr(0, 32 + 2 * itemsize + 3), 2},
    };
    for (const auto &r : rows) {
        resetall();
        tempdir t;
        std::string p = t.write("d.sls", r.bytes);
        ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0) << r.field;
        std::vector<unsigned char> item;
        int got = 0;
        for (int flag = 0; got < 100 && slsnext(rs.sls, flag, item) == 0; flag = 1)
            got++;
        EXPECT_EQ(got, r.items) << r.field;
        EXPECT_EQ(slsnext(rs.sls, 1, item), -1) << r.field;
        slsclose(rs.sls);
    }
}

TEST(sls, listsheldtowhattheyname) {
    // The lists name records of the kanji list opened with the file: with a
    // list of two records open, item 1's three numbers are damage.
    tempdir t;
    const std::string p = t.write("list/dl320.sls", slsbuild(sample, labelsize, auxsize));
    const std::string lst = t.write("list/d320000.lst", lstbuild(std::vector<lstentry>(2)));
    ASSERT_EQ(slsopen(rs.sls, p.c_str()), 0);
    slslist(rs.sls, &rs.lst);
    numlist l;
    EXPECT_EQ(slsitem(rs.sls, 1, l), 0) << "no list file open";
    ASSERT_EQ(lstopen(rs.lst, lst.c_str()), 0);
    EXPECT_EQ(slsitem(rs.sls, 1, l), -1);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(slsitem(rs.sls, 4, l), 0);
    EXPECT_EQ(l, (numlist{1, 2}));
    lstclose(rs.lst);
    slsclose(rs.sls);
}
