// IDX writer and reader: round trips over several geometries, the B-tree
// cases at page boundaries, the reports, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/settings.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/idxwrite.h"
#include "files/lst.h"
#include "files/lstwrite.h"
#include "files/readers.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

const std::string headermsg = "kotomaru: インデックスファイルヘッダーが読めません\n";

// Entries for keys given in order; entry i holds the numbers i + 1 and i + 1001.
std::vector<idxentry> entriesof(const std::vector<std::string> &keys) {
    std::vector<idxentry> e;
    for (size_t i = 0; i < keys.size(); i++)
        e.push_back({keys[i], {uint32_t(i + 1), uint32_t(i + 1001)}});
    return e;
}

uint32_t field(const std::string &b, size_t off) {
    return get32le(b.data() + off);
}
void setfield(std::string &b, size_t off, uint32_t v) {
    put32le(b.data() + off, v);
}

// Byte offset of slot i of page p of a level, from the file's own header.
size_t slotpos(const std::string &b, int level, uint32_t p, uint32_t i) {
    uint64_t pos = field(b, ohdrsize);
    for (int l = 0; l < level; l++)
        pos += uint64_t(field(b, opagesize)) * field(b, olevelpages + 4 * l);
    return size_t(pos + uint64_t(field(b, opagesize)) * p + uint64_t(field(b, oitemsize)) * i);
}

// An index file in a scratch directory.
struct idxfile {
    tempdir t;
    std::string path;
    explicit idxfile(const std::string &bytes) : path(t.write("index/db100000.idx", bytes)) {}
};

// What an enumeration delivers: each key with its list.
struct hit {
    std::string key;
    numlist nums;
    bool operator==(const hit &) const = default;
};

std::vector<hit> enumerate(const char *key) {
    std::vector<hit> out;
    const char *found = nullptr;
    numlist list;
    for (int next = 0; idxprefix(rs.idx, key, next, found, list) == 0; next = 1) {
        out.push_back({found, list});
        if (out.size() > 100000) break;
    }
    return out;
}

std::string opencapture(const char *path, int &rc) {
    return capture([&] { rc = idxopen(rs.idx, path); });
}

// The sorted key pool of the round trips: two-byte codes, some extended by
// a kana so that keys are prefixes of others and fill a 4-byte field.
std::vector<std::string> keypool(size_t n) {
    std::vector<std::string> keys;
    for (int i = 0; i < 80; i++) {
        std::string k{char('a' + i / 10), char('0' + i % 10)};
        keys.push_back(k);
        if (i % 3 == 0) keys.push_back(k + "あ");
    }
    std::sort(keys.begin(), keys.end());
    keys.resize(n);
    return keys;
}

} // namespace

TEST(idxwrite, layoutbytes) {
    // Two leaf pages under a root whose items copy each leaf's last item.
    idxgeom g;
    g.keysize = 4;
    g.pageitems = 2;
    std::string b = idxbuild({{"a", {1}}, {"bcde", {2, 3}}, {"c", {4}}}, g);
    EXPECT_EQ(hexof(b), hexof(h("48000000 00000000 90000000 00000000 00000000 00000000"
                                "03000000 18000000 02000000 0c000000 04000000 02000000"
                                "01000000 02000000 00000000 00000000 00000000 00000000"
                                // root: bcde, c
                                "62636465 04000000 02000000  63000000 0c000000 01000000"
                                // leaf 0: a, bcde
                                "61000000 00000000 01000000  62636465 04000000 02000000"
                                // leaf 1: c, empty slot
                                "63000000 0c000000 01000000  ffffffff ffffffff ffffffff"
                                // element numbers
                                "01000000 02000000 03000000 04000000")));
}

TEST(idxwrite, emptyandrefused) {
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 3;
    std::string b = idxbuild({}, g);
    ASSERT_EQ(b.size(), 72u + 42u);
    EXPECT_EQ(field(b, onlevels), 1u);
    EXPECT_EQ(field(b, olevelpages), 1u);
    EXPECT_EQ(field(b, olsttab), 114u);
    EXPECT_EQ(b.substr(72), std::string(42, '\xff'));

    struct row {
        const char *name;
        uint32_t keysize, pageitems, itemsize, pagesize;
        size_t nkeys;
    } rows[] = {
        {"pageitems0", 6, 0, 0, 0, 1},     {"keysize0", 0, 2, 0, 0, 1},
        {"keysize21", 21, 2, 0, 0, 1},     {"itemsizeshort", 6, 2, 13, 0, 1},
        {"pagesizeshort", 6, 2, 0, 27, 1}, {"pagesizewide", 6, 2, 0, 70000, 1},
        {"onepertwokeys", 6, 1, 0, 0, 2},  {"sevenlevels", 2, 2, 0, 0, 65},
    };
    for (const auto &r : rows) {
        idxgeom bad{r.keysize, r.pageitems, r.itemsize, r.pagesize, 72};
        EXPECT_EQ(idxbuild(entriesof(keypool(r.nkeys)), bad), "") << r.name;
    }
    // One item per page is a valid geometry for a single key.
    idxgeom one{6, 1, 0, 0, 72};
    EXPECT_EQ(field(idxbuild(entriesof({"a"}), one), onlevels), 1u);
}

// Every key found exactly and by prefix over several geometries, compared
// with a model of the lookup on the sorted keys.
TEST(idx, roundtripgeometries) {
    struct row {
        const char *name;
        idxgeom g;
        size_t nkeys;
        std::vector<uint32_t> levels;
    } rows[] = {
        {"p2empty", {6, 2, 0, 0, 72}, 0, {1}},
        {"p2one", {6, 2, 0, 0, 72}, 1, {1}},
        {"p2fullroot", {6, 2, 0, 0, 72}, 2, {1}},
        {"p2two", {6, 2, 0, 0, 72}, 3, {1, 2}},
        {"p2three", {6, 2, 0, 0, 72}, 8, {1, 2, 4}},
        {"p2four", {4, 2, 0, 0, 72}, 9, {1, 2, 3, 5}},
        {"p3three", {6, 3, 0, 0, 72}, 10, {1, 2, 4}},
        {"p3fullleaf", {4, 3, 0, 0, 72}, 27, {1, 3, 9}},
        {"p3four", {20, 3, 0, 0, 72}, 28, {1, 2, 4, 10}},
        {"p4two", {6, 4, 0, 0, 72}, 16, {1, 4}},
        {"p4four", {4, 4, 0, 0, 72}, 65, {1, 2, 5, 17}},
        {"loosegeometry", {6, 4, 20, 100, 72}, 30, {1, 2, 8}},
        {"wideheader", {6, 3, 0, 0, 100}, 10, {1, 2, 4}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        resetall();
        std::vector<std::string> keys = keypool(r.nkeys);
        std::vector<idxentry> entries = entriesof(keys);
        std::string b = idxbuild(entries, r.g);
        ASSERT_FALSE(b.empty());
        uint32_t ks = r.g.keysize;

        ASSERT_EQ(field(b, onlevels), r.levels.size());
        uint32_t npages = 0;
        for (size_t l = 0; l < 6; l++) {
            uint32_t want = l < r.levels.size() ? r.levels[l] : 0;
            EXPECT_EQ(field(b, olevelpages + 4 * l), want) << "level " << l;
            npages += want;
        }
        EXPECT_EQ(field(b, onpages), npages);
        EXPECT_EQ(field(b, ohdrsize), r.g.hdrsize);
        EXPECT_EQ(field(b, olsttab), r.g.hdrsize + npages * field(b, opagesize));
        EXPECT_EQ(b.size(), field(b, olsttab) + 8 * r.nkeys);

        idxfile f(b);
        ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
        auto cut = [&](const std::string &s) {
            return s.substr(0, std::min<size_t>(s.size(), ks));
        };

        std::vector<std::string> queries{"", "0", "z", "a", "b5", "c"};
        for (const auto &k : keys) {
            queries.push_back(k);
            queries.push_back(k + "X");
            queries.push_back(k.substr(0, 1));
        }
        for (const auto &q : queries) {
            SCOPED_TRACE("query " + hexof(q));
            // Exact: the key's first keysize bytes equal an item key.
            numlist list;
            int rc = idxfind(rs.idx, q.c_str(), list);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const idxentry &e) { return cut(e.key) == cut(q); });
            if (it == entries.end()) {
                EXPECT_EQ(rc, -1);
            } else {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(list, it->nums);
            }
            // Prefix: every item key that begins with the key, in order.
            std::vector<hit> want;
            for (const auto &e : entries)
                if (cut(e.key).starts_with(cut(q))) want.push_back({cut(e.key), e.nums});
            EXPECT_EQ(enumerate(q.c_str()), want);
        }

        std::string listing;
        for (const auto &e : entries)
            listing += cut(e.key) + " (2)\n";
        listing += "\n";
        int rc = 0;
        EXPECT_EQ(capture([&] { rc = idxkeys(rs.idx, 0); }), listing);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(idxclose(rs.idx), 0);
    }
}

namespace {
// Three full leaf pages of three items under a full root (ka3, kb, ke). The
// first list's numbers read as an item "ke" with a one-number list, so a
// reader that went on past the leaf level into the element table would
// deliver "ke" a second time.
std::string treefile() {
    std::vector<idxentry> e =
        entriesof({"ka1", "ka2", "ka3", "ka4", "ka5", "kb", "kc", "kd", "ke"});
    e[0].nums = {0x0000656B, 0, 0x00010000, 0};
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 3;
    return idxbuild(e, g);
}
} // namespace

TEST(idx, pageboundaries) {
    std::string b = treefile();
    ASSERT_EQ(field(b, onlevels), 2u);
    idxfile f(b);
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    const std::pair<const char *, uint32_t> edges[] = {
        {"ka3", 3}, {"ka4", 4}, {"kb", 6}, {"kc", 7}, {"ke", 9}};
    for (auto [key, n] : edges) {
        ASSERT_EQ(idxfind(rs.idx, key, list), 0) << key;
        EXPECT_EQ(list, (numlist{n, n + 1000})) << key;
    }
    EXPECT_EQ(idxfind(rs.idx, "kf", list), -1) << "greater than every key, root full";
    EXPECT_EQ(idxfind(rs.idx, "k", list), -1) << "proper prefix, exact";
    EXPECT_TRUE(list.empty());

    std::vector<hit> ka = enumerate("ka");
    ASSERT_EQ(ka.size(), 5u) << "run across two leaf pages, ends at kb";
    EXPECT_EQ(ka[2], (hit{"ka3", {3, 1003}}));
    EXPECT_EQ(ka[4], (hit{"ka5", {5, 1005}}));
    EXPECT_EQ(enumerate("ke"), (std::vector<hit>{{"ke", {9, 1009}}}))
        << "last item of a full last leaf page";
    EXPECT_EQ(enumerate("k").size(), 9u);
    EXPECT_EQ(enumerate("kf").size(), 0u);
    idxclose(rs.idx);
}

TEST(idx, lastleafkeyfoundoninnerlevel) {
    std::string b = treefile();
    // Wipe leaf page 0: its last key is still found through the root item,
    // with the same list; its other keys are not.
    size_t leaf0 = slotpos(b, 1, 0, 0);
    std::fill(b.begin() + leaf0, b.begin() + leaf0 + 42, '\0');
    idxfile f(b);
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    ASSERT_EQ(idxfind(rs.idx, "ka3", list), 0);
    EXPECT_EQ(list, (numlist{3, 1003}));
    EXPECT_EQ(idxfind(rs.idx, "ka1", list), -1);
    EXPECT_EQ(idxfind(rs.idx, "ka4", list), 0);
    idxclose(rs.idx);
}

TEST(idx, emptytailandlonger) {
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 3;
    idxfile f(idxbuild(entriesof({"a", "b", "c", "d", "e"}), g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    EXPECT_EQ(idxfind(rs.idx, "ea", list), -1) << "after the last used item";
    EXPECT_EQ(idxfind(rs.idx, "e", list), 0);
    EXPECT_EQ(enumerate("e").size(), 1u) << "the empty tail ends the enumeration";
    EXPECT_EQ(enumerate("").size(), 5u) << "an empty prefix stops at the empty tail too";
    idxclose(rs.idx);
}

TEST(idx, properprefix) {
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 2;
    idxfile f(idxbuild(entriesof({"abc", "abd", "b"}), g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    EXPECT_EQ(idxfind(rs.idx, "ab", list), -1);
    EXPECT_EQ(enumerate("ab"), (std::vector<hit>{{"abc", {1, 1001}}, {"abd", {2, 1002}}}));
    idxclose(rs.idx);
}

TEST(idx, equalkeys) {
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 2;
    std::vector<idxentry> e{{"x", {1}}, {"y", {2}}, {"y", {3, 4}}, {"y", {5}}, {"z", {6}}};
    idxfile f(idxbuild(e, g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    EXPECT_EQ(enumerate("y"), (std::vector<hit>{{"y", {2}}, {"y", {3, 4}}, {"y", {5}}}));
    numlist list;
    ASSERT_EQ(idxfind(rs.idx, "y", list), 0);
    EXPECT_EQ(list, numlist{5}) << "the root's copy, the last y of the first level-1 page";
    idxclose(rs.idx);
}

TEST(idx, fullkeyfield) {
    idxgeom g;
    g.keysize = 4;
    g.pageitems = 2;
    idxfile f(idxbuild({{"abcd", {7, 8}}, {"abce", {9}}, {"あ", {10}}}, g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    ASSERT_EQ(idxfind(rs.idx, "abcdxyz", list), 0) << "the compare stops after keysize bytes";
    EXPECT_EQ(list, (numlist{7, 8}));
    EXPECT_EQ(idxfind(rs.idx, "abc", list), -1);
    EXPECT_EQ(enumerate("abc"), (std::vector<hit>{{"abcd", {7, 8}}, {"abce", {9}}}));
    // A prefix longer than the key field is compared over the field only.
    EXPECT_EQ(enumerate("abcexyz"), (std::vector<hit>{{"abce", {9}}}));
    const char *found = nullptr;
    ASSERT_EQ(idxprefix(rs.idx, "abcd", 0, found, list), 0);
    EXPECT_EQ(std::string(found), "abcd");

    int rc = 0;
    EXPECT_EQ(capture([&] { rc = idxkeys(rs.idx, 1); }),
              "abcd (2)\nabce (1)\nあ (1)\n\n3件の結果が表示されました\n\n");
    EXPECT_EQ(rc, 0);
    idxclose(rs.idx);
}

TEST(idx, headreport) {
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 2;
    idxfile f(idxbuild(entriesof(keypool(8)), g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    int rc = 0;
    EXPECT_EQ(capture([&] { rc = idxhead(rs.idx); }), "《インデックスヘッダー情報》\n"
                                                      "   IDXファイル名: " +
                                                          f.path +
                                                          "\n"
                                                          "  ヘッダーサイズ: 72\n"
                                                          "   LST要素番号表: 0x10c\n"
                                                          "   IDXページ総数: 7\n"
                                                          " IDXページサイズ: 28\n"
                                                          "  ページ内項目数: 2\n"
                                                          "      項目サイズ: 14\n"
                                                          "  項目キーサイズ: 6\n"
                                                          "      ページ段数: 3\n"
                                                          " レベル0ページ数: 1\n"
                                                          " レベル1ページ数: 2\n"
                                                          " レベル2ページ数: 4\n"
                                                          "\n");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(idxclose(rs.idx), 0);
    EXPECT_EQ(capture([&] { rc = idxhead(rs.idx); }), "");
    EXPECT_EQ(rc, -1);
}

TEST(idx, openandclose) {
    idxfile good(treefile());
    int rc = 0;
    EXPECT_EQ(opencapture(nullptr, rc), "kotomaru: インデックスファイルがありません\n");
    EXPECT_EQ(rc, -1);
    std::string missing = good.t.path() + "/index/none.idx";
    EXPECT_EQ(opencapture(missing.c_str(), rc),
              "kotomaru: インデックスファイル " + missing + " がオープンできません\n");
    EXPECT_EQ(rc, -1);

    std::string shortpath = good.t.write("index/short.idx", treefile().substr(0, 71));
    EXPECT_EQ(opencapture(shortpath.c_str(), rc), headermsg);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(idxclose(rs.idx), -1) << "left closed";
    EXPECT_EQ(idxgethdr(rs.idx), nullptr);
    EXPECT_EQ(idxgetpage(rs.idx), nullptr);
    EXPECT_EQ(idxgetpath(rs.idx), nullptr);

    EXPECT_EQ(opencapture(good.path.c_str(), rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(opencapture(shortpath.c_str(), rc), "") << "second open, silent";
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(std::string(idxgetpath(rs.idx)), good.path) << "the open file untouched";
    ASSERT_NE(idxgethdr(rs.idx), nullptr);
    EXPECT_EQ(idxgethdr(rs.idx)->nlevels, 2u);
    EXPECT_EQ(idxgethdr(rs.idx)->levelpages[1], 3u);

    std::string b = treefile();
    ASSERT_EQ(idxpage(rs.idx, 1, 2), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(idxgetpage(rs.idx)), 42),
              b.substr(slotpos(b, 1, 2, 0), 42));
    EXPECT_EQ(idxpage(rs.idx, 1, 3), -1) << "beyond the level, though inside the file";
    EXPECT_EQ(idxpage(rs.idx, 2, 0), -1);
    EXPECT_EQ(idxpage(rs.idx, 0, -1), -1);
    EXPECT_EQ(idxpage(rs.idx, -1, 0), -1);
    numlist list;
    ASSERT_EQ(idxnums(rs.idx, 8, 2, list), 0);
    EXPECT_EQ(list, (numlist{0x00010000, 0}));

    EXPECT_EQ(idxclose(rs.idx), 0);
    EXPECT_EQ(idxclose(rs.idx), -1);
    const char *found = nullptr;
    EXPECT_EQ(idxfind(rs.idx, "ka1", list), -1);
    EXPECT_EQ(idxprefix(rs.idx, "ka", 0, found, list), -1);
    EXPECT_EQ(idxnums(rs.idx, 0, 1, list), -1);
    EXPECT_EQ(capture([&] { rc = idxkeys(rs.idx, 1); }), "");
    EXPECT_EQ(rc, -1);
}

TEST(idx, enumerationstate) {
    idxfile f(treefile());
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    const char *found = nullptr;
    numlist list;
    EXPECT_EQ(idxprefix(rs.idx, "ka", 1, found, list), -1) << "no enumeration yet";
    ASSERT_EQ(idxprefix(rs.idx, "ka", 0, found, list), 0);
    EXPECT_EQ(idxprefix(rs.idx, "ka", 1, found, list), 0);
    EXPECT_EQ(std::string(found), "ka2");
    idxclose(rs.idx);
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    EXPECT_EQ(idxprefix(rs.idx, "ka", 1, found, list), -1) << "closing ends the enumeration";
    EXPECT_EQ(enumerate("kz").size(), 0u);
    EXPECT_EQ(idxprefix(rs.idx, "kz", 1, found, list), -1) << "a failed start leaves none";
    idxclose(rs.idx);
}

// Each header field outside the format is refused at open with the header
// message; a merely loose or wide field still opens.
TEST(idx, badheaderfields) {
    struct row {
        const char *name;
        size_t off;
        uint32_t value;
        bool opens;
    } rows[] = {
        {"nlevels0", onlevels, 0, false},
        {"nlevels7", onlevels, 7, false},
        {"keysize0", okeysize, 0, false},
        {"keysize21", okeysize, 21, false},
        {"keysizehigh21", okeysize, 0x10015, false},
        {"itemsizebelowkey", oitemsize, 13, false},
        {"pageitems0", opageitems, 0, false},
        {"pageitemsover", opageitems, 4, false},
        {"pagesizeshort", opagesize, 41, false},
        {"pagesizelow16", opagesize, 0x10000 + 41, false},
        {"pagesizehigh", opagesize, 0x10000 + 42, true},
        {"keysizeshorter", okeysize, 5, true},
        {"nlevels6", onlevels, 6, true},
    };
    for (const auto &r : rows) {
        resetall();
        std::string b = treefile();
        setfield(b, r.off, r.value);
        idxfile f(b);
        int rc = 0;
        EXPECT_EQ(opencapture(f.path.c_str(), rc), r.opens ? "" : headermsg) << r.name;
        EXPECT_EQ(rc, r.opens ? 0 : -1) << r.name;
        EXPECT_EQ(idxclose(rs.idx), r.opens ? 0 : -1) << r.name;
    }
}

// A file cut short, or whose items name lists past its end, is damaged:
// said once, at open when the header counts more pages than it holds, else
// at the first read that runs past its end; what lies within is read.
TEST(idx, damagedpagesandlists) {
    std::string b = treefile();
    numlist list;
    int rc = 0;
    {
        // Cut inside leaf page 1: pages and lists beyond are gone.
        idxfile f(b.substr(0, slotpos(b, 1, 1, 1)));
        EXPECT_EQ(opencapture(f.path.c_str(), rc), headermsg);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(capture([&] { rc = idxfind(rs.idx, "ka4", list); }), "");
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(idxfind(rs.idx, "ka1", list), -1);
        EXPECT_EQ(enumerate("k").size(), 0u);
        EXPECT_EQ(capture([&] { rc = idxkeys(rs.idx, 1); }), "ka1 (4)\nka2 (2)\nka3 (2)\n")
            << "stops at the short page";
        EXPECT_EQ(rc, -1);
        idxclose(rs.idx);
    }
    {
        // A header alone opens; every read fails.
        idxfile f(b.substr(0, 72));
        EXPECT_EQ(opencapture(f.path.c_str(), rc), headermsg);
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(idxfind(rs.idx, "ka1", list), -1);
        EXPECT_EQ(capture([&] { rc = idxkeys(rs.idx, 0); }), "");
        EXPECT_EQ(rc, -1);
        idxclose(rs.idx);
    }
    {
        // The last list cut by four bytes: the pages are whole, the lookup
        // of its key finds the damage.
        idxfile f(b.substr(0, b.size() - 4));
        EXPECT_EQ(opencapture(f.path.c_str(), rc), "");
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(capture([&] { rc = idxfind(rs.idx, "ke", list); }), headermsg);
        EXPECT_EQ(rc, -1);
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(capture([&] { rc = idxfind(rs.idx, "ke", list); }), "") << "said once";
        EXPECT_EQ(idxfind(rs.idx, "kd", list), 0);
        EXPECT_EQ(enumerate("k").size(), 8u);
        idxclose(rs.idx);
    }
    // Damaged item fields: the lookup fails without allocating the list,
    // which lies past the end of the file.
    struct row {
        const char *name;
        size_t field;
        uint32_t value;
    } rows[] = {
        {"count", 10, 0xFFFFFFFF},
        {"countpastend", 10, 5},
        {"offset", 6, 0xFFFFFFF0},
    };
    for (const auto &r : rows) {
        std::string d = b;
        setfield(d, slotpos(d, 1, 2, 1) + r.field, r.value); // leaf item kd
        idxfile f(d);
        ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
        EXPECT_EQ(capture([&] { rc = idxfind(rs.idx, "kd", list); }), headermsg) << r.name;
        EXPECT_EQ(rc, -1) << r.name;
        EXPECT_EQ(idxfind(rs.idx, "kc", list), 0) << r.name;
        EXPECT_EQ(enumerate("k").size(), 7u) << r.name << ": ends at kd";
        idxclose(rs.idx);
    }
}

TEST(idx, damagedlevels) {
    numlist list;
    struct row {
        const char *name;
        size_t off;
        uint32_t value;
        bool found; // ka1 found
    } rows[] = {
        {"level0huge", olevelpages, 0xFFFFFFFF, false},
        {"level0none", olevelpages, 0, false},
        {"level1short", olevelpages + 4, 2, true},
        {"level1huge", olevelpages + 4, 0xFFFFFFFF, true},
        {"threelevels", onlevels, 3, true}, // on level 1, now inner
    };
    for (const auto &r : rows) {
        std::string b = treefile();
        setfield(b, r.off, r.value);
        idxfile f(b);
        int rc = 0;
        // A level of more pages than the file holds makes it one cut short.
        const bool huge = r.value == 0xFFFFFFFF;
        EXPECT_EQ(opencapture(f.path.c_str(), rc), huge ? headermsg : "") << r.name;
        ASSERT_EQ(rc, 0) << r.name;
        EXPECT_EQ(idxfind(rs.idx, "ka1", list), r.found ? 0 : -1) << r.name;
        idxclose(rs.idx);
    }
    // A child page number beyond the level's count is not read, though the
    // file has bytes there.
    std::string b = treefile();
    setfield(b, olevelpages + 4, 2);
    idxfile f(b);
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    EXPECT_EQ(idxfind(rs.idx, "kd", list), -1);
    EXPECT_EQ(idxfind(rs.idx, "ke", list), 0) << "found on the root";
    EXPECT_EQ(enumerate("k").size(), 6u) << "the leaf level ends after page 1";
    idxclose(rs.idx);
}

TEST(idx, longlist) {
    // A list of 80000 bytes, beyond the format's 16-bit width, held whole.
    numlist big(20000);
    for (uint32_t i = 0; i < big.size(); i++)
        big[i] = i * 7 + 1;
    idxgeom g;
    g.keysize = 6;
    g.pageitems = 2;
    idxfile f(idxbuild({{"a", {1}}, {"b", big}, {"c", {2}}}, g));
    ASSERT_EQ(idxopen(rs.idx, f.path.c_str()), 0);
    numlist list;
    ASSERT_EQ(idxfind(rs.idx, "b", list), 0);
    EXPECT_EQ(list, big);
    ASSERT_EQ(idxfind(rs.idx, "c", list), 0);
    EXPECT_EQ(list, numlist{2});
    idxclose(rs.idx);
}

namespace {

// A list file of n records (their fields play no part here).
std::string lstof(size_t n) {
    return lstbuild(std::vector<lstentry>(n));
}

std::vector<std::string> keysof(const std::vector<hit> &hits) {
    std::vector<std::string> k;
    for (const hit &h : hits)
        k.push_back(h.key);
    return k;
}

} // namespace

TEST(idx, listsheldtowhattheyname) {
    // Lists of 1 to 4 numbers behind a list file of 3 records: a list
    // longer than the records is damage, whether the list file is open or
    // only located with the index (the key list of -x opens none); with
    // neither, the index file's size alone bounds a list.
    const std::vector<idxentry> e = {{"a", {1}}, {"b", {1, 2, 3}}, {"c", {1, 2, 3, 1}}, {"d", {2}}};
    struct row {
        const char *name;
        bool open, located;
        bool bounded;
    } rows[] = {
        {"list file open", true, false, true},
        {"list file located", false, true, true},
        {"neither", false, false, false},
    };
    for (const row &r : rows) {
        resetall();
        tempdir t;
        const std::string idx = t.write("index/db100000.idx", idxbuild(e));
        const std::string lst = t.write("list/d100000.lst", lstof(3));
        ASSERT_EQ(idxopen(rs.idx, idx.c_str()), 0) << r.name;
        // The caller names the list file, or the list reader that has it open.
        idxlist(rs.idx, r.open ? &rs.lst : nullptr, r.located ? lst.c_str() : nullptr);
        if (r.open) {
            ASSERT_EQ(lstopen(rs.lst, lst.c_str()), 0) << r.name;
        }
        numlist list;
        EXPECT_EQ(idxfind(rs.idx, "b", list), 0) << r.name;
        EXPECT_EQ(list, (numlist{1, 2, 3})) << r.name;
        EXPECT_EQ(idxfind(rs.idx, "c", list), r.bounded ? -1 : 0) << r.name;
        EXPECT_EQ(list.size(), r.bounded ? 0u : 4u) << r.name;
        // The enumeration ends at the damaged list, as at an unreadable one.
        const std::vector<std::string> want = r.bounded
                                                  ? std::vector<std::string>{"a", "b"}
                                                  : std::vector<std::string>{"a", "b", "c", "d"};
        EXPECT_EQ(keysof(enumerate("")), want) << r.name;
        idxclose(rs.idx);
        lstclose(rs.lst);
    }
    // The list file's records are those its count declares and it holds.
    struct counted {
        const char *name;
        uint32_t count;
        size_t cut;
        bool cfound;
    } counts[] = {
        {"four held, count of four", 4, 0, true},
        {"four held, count of three", 3, 0, false},
        {"three held, count of a thousand", 1000, 54, false},
        {"fourth record cut short", 4, 1, false},
    };
    for (const counted &c : counts) {
        resetall();
        tempdir t;
        const std::string idx = t.write("index/db100000.idx", idxbuild(e));
        std::string l = patched32(lstof(4), 42, c.count);
        const std::string lst = t.write("list/d100000.lst", l.substr(0, l.size() - c.cut));
        ASSERT_EQ(idxopen(rs.idx, idx.c_str()), 0) << c.name;
        idxlist(rs.idx, &rs.lst, nullptr);
        ASSERT_EQ(lstopen(rs.lst, lst.c_str()), 0) << c.name;
        numlist list;
        EXPECT_EQ(idxfind(rs.idx, "c", list), c.cfound ? 0 : -1) << c.name;
        idxclose(rs.idx);
        lstclose(rs.lst);
    }
}

TEST(idx, damagedcountinasparsefile) {
    // An item whose count claims a thousand million numbers, in an index
    // file made sparse to the size of that list: the file's size does not
    // give it away, the list file's records do, and the list is refused
    // before anything is allocated or read.
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "love\n"},
                {"あお", {"あお"}, "blue\n"},
                {"いえ", {"いえ"}, "house\n"}}};
    tempdir t;
    const fixbuilt built = writedict(t, d);
    std::string b = idxbuild({{"あい", {1}}, {"あお", {2}}, {"いえ", {3}}}, idxgeom{20, 8});
    const size_t item = 72 + 28 * 1; // leaf item あお on the only page
    ASSERT_EQ(b.substr(item, 4), "あお");
    const uint32_t huge = 0x3FFFFFF0;
    b = patched32(b, item + 20 + 4, huge);
    const std::string idx = t.write("index/db100000.idx", b);
    std::filesystem::resize_file(idx, field(b, olsttab) + field(b, item + 20) + uint64_t(huge) * 4);

    ASSERT_EQ(idxopen(rs.idx, idx.c_str()), 0);
    idxlist(rs.idx, nullptr, (t.path() + "/list/d100000.lst").c_str());
    numlist list;
    EXPECT_EQ(idxfind(rs.idx, "あお", list), -1);
    EXPECT_EQ(list.capacity(), 0u) << "nothing allocated";
    EXPECT_EQ(idxfind(rs.idx, "いえ", list), 0);
    EXPECT_EQ(keysof(enumerate("あ")), std::vector<std::string>{"あい"});
    idxclose(rs.idx);

    // The whole program: the key list (which opens no list file) and the
    // search show nothing of あお, and the other keys as before.
    const std::string opt = "-d" + t.path();
    EXPECT_EQ(runok({opt, "-x", "ao"}), "");
    EXPECT_EQ(runok({opt, "ao"}), "");
    EXPECT_EQ(runok({opt, "-x", "a*"}), "あい (1)\n\n");
    EXPECT_EQ(runok({opt, "-x", "ie"}), "いえ (1)\n\n");
    EXPECT_EQ(runok({opt, "ie"}), built.texts[2] + "\n");
}
