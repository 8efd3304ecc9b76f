// Wildcard patterns over a reading index and its suffix index: the rule on
// stored keys (whole, cut at the back, cut at the front), the start of each
// path, and the three paths through real index files giving the same items
// as an oracle that matches every item's reading whole.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "files/idx.h"
#include "files/idxwrite.h"
#include "files/keypattern.h"
#include "kotomaru-mkdict/revkeys.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {
// The index reader of these tests.
idxreader ix;
} // namespace

namespace {

pattern compiled(const std::string &term, bool raw = false) {
    pattern p;
    EXPECT_EQ(raw ? p.compileraw(term) : p.compile(term), patok) << term;
    return p;
}

// revchars: pairs from the end, an odd first byte last.
std::string revchars(const std::string &s) {
    std::string out = fixreverse(s);
    if (s.size() % 2) out += s[0];
    return out;
}

struct keycase {
    const char *name;
    std::string pat;
    std::string key; // as stored
    uint32_t keysize;
    keyorder order;
    patresult want;
};

} // namespace

TEST(keypattern, rule) {
    const std::string ten = "あいうえおかきくけこ"; // 20 bytes: fills the field
    const keycase rows[] = {
        {"whole forward key", "か?た", "かなた", 20, keyorder::forward, patyes},
        {"whole forward key, no", "か?た", "かた", 20, keyorder::forward, patno},
        {"18 bytes are whole", "*け", "あいうえおかきくけ", 20, keyorder::forward, patyes},
        {"19 bytes may be cut", "*す", std::string("A") + "かきくけこさしすせ", 20,
         keyorder::forward, patmaybe},
        {"a full key may be longer", "あ*こ", ten, 20, keyorder::forward, patmaybe},
        {"every longer one matches", "あ*", ten, 20, keyorder::forward, patyes},
        {"none does", "い*", ten, 20, keyorder::forward, patno},
        {"the cut character is unknown", std::string("*A") + "かきくけこさしすせ" + "そ*",
         std::string("A") + "かきくけこさしすせ" + "\x82", 20, keyorder::forward, patmaybe},
        {"whole suffix key", "*けこ", fixreverse("かきくけこ"), 20, keyorder::reversed, patyes},
        {"19-byte suffix key is whole", "*けこ", revchars("Aかきくけこさしすけこ"), 20,
         keyorder::reversed, patyes},
        {"odd whole suffix key, first byte", "A*", revchars("Aかき"), 20, keyorder::reversed,
         patyes},
        {"full suffix key may be longer", "*こ", fixreverse(ten), 20, keyorder::reversed, patyes},
        {"its start is unknown", "あ*", fixreverse(ten), 20, keyorder::reversed, patmaybe},
        {"its end decides", "*え", fixreverse(ten), 20, keyorder::reversed, patno},
        {"an odd field drops the half pair", "*くけこ", fixreverse(ten).substr(0, 19), 19,
         keyorder::reversed, patyes},
        {"and never reads it", "*あいうえおかきくけこ", fixreverse(ten).substr(0, 19), 19,
         keyorder::reversed, patmaybe},
    };
    for (const keycase &c : rows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(patkey(compiled(c.pat, true), c.key, c.keysize, c.order), c.want);
    }
    EXPECT_EQ(hexof(keyreading(revchars("Aかき"), 20, keyorder::reversed)), hexof("Aかき"));
    EXPECT_EQ(keyreading(fixreverse(ten), 20, keyorder::reversed), ten);
    EXPECT_EQ(keyreading(fixreverse(ten).substr(0, 19), 19, keyorder::reversed),
              "いうえおかきくけこ");
}

TEST(keypattern, paths) {
    struct pathcase {
        const char *term;
        bool suffixindex;
        patpath path;
        std::string start; // keysize 20
    };
    const std::string twelve = "あいうえおかきくけこさし";
    const pathcase rows[] = {
        {"ka?ta", true, patpath::prefix, "か"},
        {"ka*tatta", true, patpath::suffix, fixreverse("たった")},
        {"ka*tatta", false, patpath::prefix, "か"},
        {"*ka*", true, patpath::scan, ""},
        {"?ka", true, patpath::suffix, fixreverse("か")},
        {"?ka", false, patpath::scan, ""},
        {"ta*ru", true, patpath::prefix, "た"}, // as long: the prefix
        // A long prefix is cut to what a cut key holds, a long suffix to the field.
        {"aiueokakikukekosashi?", true, patpath::prefix, twelve.substr(0, 19)},
        {"?aiueokakikukekosashi", true, patpath::suffix, fixreverse(twelve).substr(0, 20)},
    };
    for (const pathcase &c : rows) {
        SCOPED_TRACE(c.term);
        const pattern p = compiled(c.term);
        EXPECT_EQ(patchoose(p, c.suffixindex), c.path);
        EXPECT_EQ(hexof(patstart(p, c.path, 20)), hexof(c.start));
    }
    // A suffix of odd length: only its last pairs of bytes are the suffix
    // index's (the reading's pairs are counted from its end).
    EXPECT_EQ(hexof(patstart(compiled("?アA", true), patpath::suffix, 20)), hexof(fixreverse("\x41"
                                                                                             "A")));
}

namespace {

// A reading index of readings (record n + 1 is readings[n]), its suffix
// index as the builder makes it (each item under its first record's
// reading), and the oracle.
struct keydict {
    tempdir t;
    std::vector<std::string> readings;
    std::map<std::string, numlist> items; // forward key -> records
    std::string fwd, rev;

    explicit keydict(std::vector<std::string> r) : readings(std::move(r)) {
        for (size_t i = 0; i < readings.size(); i++)
            items[readings[i].substr(0, 20)].push_back(uint32_t(i + 1));
        std::vector<idxentry> entries;
        std::vector<std::string> fullrev;
        for (const auto &[k, nums] : items) {
            entries.push_back({k, nums});
            fullrev.push_back(revchars(readings[nums[0] - 1]));
        }
        const std::string f = idxbuild(entries, {20, 4});
        const std::string r2 = revindex(f, fullrev);
        EXPECT_FALSE(r2.empty());
        fwd = t.write("index/db100000.idx", f);
        rev = t.write("index/db110000.idx", r2);
    }
    // The items whose reading matches, in key order.
    std::vector<std::pair<std::string, numlist>> oracle(const pattern &p) const {
        std::vector<std::pair<std::string, numlist>> out;
        for (const auto &[k, nums] : items)
            if (p.match(readings[nums[0] - 1])) out.push_back({k, nums});
        return out;
    }
    std::vector<std::pair<std::string, numlist>> walk(const pattern &p, patpath path,
                                                      int *asked = nullptr) const {
        EXPECT_EQ(idxopen(ix, (path == patpath::suffix ? rev : fwd).c_str()), 0);
        std::vector<patfound> found;
        int n = 0;
        EXPECT_EQ(patwalk(
                      ix, p, path,
                      [&](const numlist &list, std::string &r) {
                          n++;
                          r = readings.at(list.at(0) - 1);
                          return 0;
                      },
                      found),
                  0);
        idxclose(ix);
        if (asked) *asked = n;
        std::vector<std::pair<std::string, numlist>> out;
        for (patfound &f : found)
            out.push_back({f.key, f.list});
        return out;
    }
};

std::string keysof(const std::vector<std::pair<std::string, numlist>> &v) {
    std::string s;
    for (const auto &[k, nums] : v) {
        s += hexof(k) + " (";
        for (uint32_t n : nums)
            s += std::to_string(n) + " ";
        s += ")\n";
    }
    return s;
}

const std::vector<std::string> fixreadings = {
    "かた", "かなた", "かきた", "かかか", "か", "あか", "いか", "なか", "さかな", "たべる",
    "たてる", "たける", "たる", "たかる", "たべもの",
    "あいうえおかきくけ",   // 18 bytes: whole
    "かきくけこさしすせそ", // 20 bytes: fills the field, whole all the same
    // Two long readings with the same first ten kana: one item, which
    // follows its first record's reading.
    "あいうえおかきくけこさ", "あいうえおかきくけこし", "たちつてとなにぬねのはる",
    // か only in the middle that neither index keeps.
    "あいうえおあいうえおかあいうえおあいうえお", "さしすせそさしすせそさしすせそ",
    // One-byte characters: a 19-byte key, a 21-byte reading whose key ends
    // in half a character, a whole key of odd length.
    "Aかきくけこさしすせ", "Aかきくけこさしすせそ", "アA", "アAA"};

} // namespace

// Every path through the files gives the oracle's items in the same order.
TEST(keypattern, samebyeverypath) {
    keydict d(fixreadings);
    struct term {
        const char *text;
        bool raw;
    };
    const term terms[] = {
        {"ka?ta", false},
        {"*ka*", false},
        {"ta?ru", false},
        {"ta*ru", false},
        {"?ka", false},
        {"*ka", false},
        {"ka*", false},
        {"*ru", false},
        {"?*ru", false},
        {"??", false},
        {"?", false},
        {"**", false},
        {"a*i*u", false},
        {"aiueo*", false},
        {"aiueokakikukeko?", false},
        {"aiueokakikukekosa", false},
        {"*sa", false},
        {"*shi", false},
        {"*ko*", false},
        {"*no*", false},
        {"*ha*", false},
        {"*A", true},
        {"*AA", true},
        {"A*", true},
        {"A*そ", true},
        {"*せ", true},
        {"ア*", true},
        {"*?A", true},
        {"*アA", true},
        {"*?????????????*", false},
    };
    for (const term &t : terms) {
        SCOPED_TRACE(t.text);
        const pattern p = compiled(t.text, t.raw);
        const auto want = d.oracle(p);
        EXPECT_EQ(keysof(d.walk(p, patpath::scan)), keysof(want));
        if (!p.prefix().empty()) {
            EXPECT_EQ(keysof(d.walk(p, patpath::prefix)), keysof(want));
        }
        if (!p.suffix().empty()) {
            EXPECT_EQ(keysof(d.walk(p, patpath::suffix)), keysof(want));
        }
    }
    // A few answers spelt out, so that the oracle itself is checked.
    auto heads = [&](const char *term) {
        std::set<std::string> s;
        for (const auto &[k, nums] : d.walk(compiled(term), patpath::scan))
            s.insert(d.readings[nums[0] - 1]);
        return s;
    };
    EXPECT_EQ(heads("ta?ru"), (std::set<std::string>{"たべる", "たてる", "たける", "たかる"}));
    EXPECT_EQ(heads("*sa"), (std::set<std::string>{"あいうえおかきくけこさ"}));
    EXPECT_TRUE(heads("*shi").empty());
    EXPECT_EQ(heads("*ka*").count("あいうえおあいうえおかあいうえおあいうえお"), 1u);
    EXPECT_EQ(heads("*ka*").count("さしすせそさしすせそさしすせそ"), 0u);
}

// The key decides where it can: no entry is read for it.
TEST(keypattern, readsonlywhereneeded) {
    keydict d(fixreadings);
    int asked = -1;
    d.walk(compiled("a*"), patpath::prefix, &asked);
    EXPECT_EQ(asked, 0) << "every reading that begins with a cut key's あ matches";
    d.walk(compiled("**"), patpath::scan, &asked);
    EXPECT_EQ(asked, 0);
    d.walk(compiled("*ka*"), patpath::scan, &asked);
    EXPECT_EQ(asked, 3) << "the three cut keys without か";
}

// A reading that cannot be had keeps its item, on the reading index's paths
// under its key.
TEST(keypattern, unreadable) {
    keydict d(fixreadings);
    ASSERT_EQ(idxopen(ix, d.fwd.c_str()), 0);
    std::vector<patfound> found;
    ASSERT_EQ(patwalk(
                  ix, compiled("*ro*"), patpath::scan,
                  [](const numlist &, std::string &) { return -1; }, found),
              0);
    idxclose(ix);
    std::set<std::string> keys;
    for (const patfound &f : found)
        keys.insert(f.key);
    EXPECT_EQ(keys.count("あいうえおかきくけこ"), 1u);
    EXPECT_EQ(keys.count("かた"), 0u) << "a whole key needs no reading";
    std::vector<patfound> none;
    EXPECT_EQ(patwalk(ix, compiled("*"), patpath::scan, nullptr, none), -1) << "no index open";
}
