// Wildcard patterns: which terms are patterns, their compile (literal runs
// converted, literal prefix and suffix), and the match on whole strings and
// on strings known by their first or their last characters, with two-byte
// characters whose second byte is '?', '*' or an ASCII letter; the
// partial matches checked against every completion of a small alphabet.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "text/pattern.h"

namespace {

struct termcase {
    const char *name;
    std::string term; // Shift-JIS
    bool ispattern;
    paterror err;
    std::string prefix, suffix;
    bool written = false;
};

} // namespace

TEST(pattern, compile) {
    const termcase rows[] = {
        {"romanised around ?", "ka?ta", true, patok, "か", "た"},
        {"romanised around *", "ta*ru", true, patok, "た", "る"},
        {"inner text", "*ka*", true, patok, "", ""},
        {"kana", "た?る", true, patok, "た", "る"},
        {"full-width ？ and ＊", "か？た＊", true, patok, "か", ""},
        {"katakana carried across", "/ka?ta", true, patok, "カ", "タ"},
        {"and switched back", "/ka/?ta", true, patok, "カ", "た"},
        {"a written form", "食?る", true, patok, "食", "る", true},
        {"an escape is a literal", ".s8148?", true, patok, "？", "", true},
        {"a run of wildcards", "a*?*?bu", true, patok, "あ", "ぶ"},
        {"prefix form", "kyou*", false, patok, "きょう", ""},
        {"suffix form", "*tou", false, patok, "", "とう"},
        {"full-width suffix form", "＊とう", false, patok, "", "とう"},
        {"a lone star", "*", false, patok, "", ""},
        {"two stars", "**", true, patok, "", ""},
        {"no wildcard", "kana", false, patok, "かな", "かな"},
        // A second byte that is '?' is no wildcard: 0x81 0x3F is one character.
        {"second byte ?", h("813F") + "*", false, patok, h("813F"), "", true},
        {"second byte * then ?", h("812A") + "?", true, patok, h("812A"), "", true},
        // ア is 0x83 0x41: its second byte is no romanised A.
        {"second byte A", "ア?", true, patok, "ア", ""},
        {"bad escape", ".sZZ?", true, patbad, "", ""},
        {"a byte that begins nothing", h("A0") + "?", true, patbad, "", ""},
        {"empty", "", false, patempty, "", ""},
        {"nothing converts", "q", false, patempty, "", ""},
        {"too long", std::string(64, '?'), true, patlong, "", ""},
        {"long runs shrink", std::string(40, '*') + "a" + std::string(40, '*'), true, patok, "",
         ""},
    };
    for (const termcase &c : rows) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ispattern(c.term), c.ispattern);
        pattern p;
        EXPECT_EQ(p.compile(c.term), c.err);
        if (c.err != patok) continue;
        EXPECT_EQ(hexof(p.prefix()), hexof(c.prefix));
        EXPECT_EQ(hexof(p.suffix()), hexof(c.suffix));
        EXPECT_EQ(p.written(), c.written);
    }
}

namespace {

struct matchcase {
    const char *pat; // compileraw: ? and * the wildcards
    std::string s;
    bool whole;
    patresult head, tail; // s as the start, and as the end, of a longer string
};

} // namespace

TEST(pattern, match) {
    const matchcase rows[] = {
        {"ta?ru", "たべる", false, patno, patno}, // the romanised form is compile's
        {"た?る", "たべる", true, patmaybe, patmaybe},
        {"た?る", "たる", false, patmaybe, patmaybe},
        {"た?る", "たてる", true, patmaybe, patmaybe},
        {"た?る", "たべるな", false, patno, patno},
        {"た*る", "たる", true, patmaybe, patmaybe},
        {"た*る", "たべもの", false, patmaybe, patno},
        {"た*", "たべもの", true, patyes, patmaybe},
        {"*る", "たべる", true, patmaybe, patyes},
        {"*か*", "あかい", true, patyes, patyes},
        {"*か*", "あおい", false, patmaybe, patmaybe},
        {"*か*", "", false, patmaybe, patmaybe},
        {"??", "あい", true, patmaybe, patmaybe},
        {"??", "あ", false, patmaybe, patmaybe},
        {"?*", "あ", true, patyes, patyes},
        {"*?", "あ", true, patyes, patyes}, // the same as ?*
        {"*", "", true, patyes, patyes},
        {"い*", "あい", false, patno, patmaybe},
        {"あ*い*う", "あいう", true, patmaybe, patmaybe},
        // ア (83 41) then B: A is ア's second byte, no character of its own.
        {"*AB", "アB", false, patmaybe, patno},
        {"?B", "アB", true, patmaybe, patmaybe},
        {"??B", "アB", false, patmaybe, patmaybe},
        {"A*", "アA", false, patno, patmaybe},
        {"*A*", "ア", false, patmaybe, patmaybe},
        {"*A", "アA", true, patmaybe, patyes},
        // A second byte that is '?' or '*' is part of its character.
        {"?", "\x81\x3F", true, patmaybe, patmaybe},
        {"??", "\x81\x3F", false, patmaybe, patmaybe},
        {"?", "\x81*", true, patmaybe, patmaybe},
        {"*\x81*", "\x81*", true, patmaybe, patyes}, // the pattern's \x81* is a literal too
        // A lead byte at the end of a start: a character cut in two.
        {"あい", "あ\x82", false, patmaybe, patno},
        {"あ", "あ\x82", false, patmaybe, patno},
        {"い*", "あ\x82", false, patno, patmaybe},
    };
    for (const matchcase &c : rows) {
        SCOPED_TRACE(std::string(c.pat) + " on " + hexof(c.s));
        pattern p;
        ASSERT_EQ(p.compileraw(c.pat), patok);
        EXPECT_EQ(p.match(c.s), c.whole);
        EXPECT_EQ(p.matchhead(c.s), c.head);
        EXPECT_EQ(p.matchtail(c.s), c.tail);
    }
}

// A long tail is known by its last characters: the answer stays true.
TEST(pattern, longtail) {
    std::string tail;
    for (int i = 0; i < 200; i++)
        tail += "か";
    tail += "る";
    pattern p;
    ASSERT_EQ(p.compileraw("*る"), patok);
    EXPECT_EQ(p.matchtail(tail), patyes);
    ASSERT_EQ(p.compileraw("か*"), patok);
    EXPECT_EQ(p.matchtail(tail), patmaybe);
    ASSERT_EQ(p.compileraw("*き*"), patok);
    EXPECT_EQ(p.matchtail(tail), patmaybe);
    EXPECT_FALSE(p.match(tail));
}

namespace {

// The oracle works on symbol sequences, never on bytes: 0 あ, 1 ア (83 41),
// 2 the byte A; in a pattern also 3 ? and 4 *.
const char *const sym[] = {"あ", "ア", "A", "?", "*"};

std::string bytesof(const std::vector<int> &v) {
    std::string s;
    for (int x : v)
        s += sym[x];
    return s;
}

bool globmatch(const std::vector<int> &p, size_t i, const std::vector<int> &s, size_t j) {
    if (i == p.size()) return j == s.size();
    if (p[i] == 4) return globmatch(p, i + 1, s, j) || (j < s.size() && globmatch(p, i, s, j + 1));
    if (j == s.size()) return false;
    return (p[i] == 3 || p[i] == s[j]) && globmatch(p, i + 1, s, j + 1);
}

// Every sequence of the three characters up to n long.
std::vector<std::vector<int>> allstrings(size_t n) {
    std::vector<std::vector<int>> out{{}};
    for (size_t from = 0, len = 0; len < n; len++) {
        const size_t to = out.size();
        for (size_t k = from; k < to; k++)
            for (int c = 0; c < 3; c++) {
                std::vector<int> v = out[k];
                v.push_back(c);
                out.push_back(v);
            }
        from = to;
    }
    return out;
}

} // namespace

// Against every completion: whole matches as the oracle; a start or an end
// is ruled out exactly when no completion matches, and taken as matching
// only when every completion does.
TEST(pattern, completions) {
    const auto known = allstrings(3), rest = allstrings(4);
    std::mt19937 rng(24);
    for (int round = 0; round < 120; round++) {
        std::vector<int> pv(1 + rng() % 4);
        for (int &x : pv)
            x = int(rng() % 5);
        pattern p;
        ASSERT_EQ(p.compileraw(bytesof(pv)), patok);
        for (const auto &k : known) {
            SCOPED_TRACE(bytesof(pv) + " with " + hexof(bytesof(k)));
            ASSERT_EQ(p.match(bytesof(k)), globmatch(pv, 0, k, 0));
            bool anyhead = false, allhead = true, anytail = false, alltail = true;
            for (const auto &x : rest) {
                std::vector<int> hs = k, ts = x;
                hs.insert(hs.end(), x.begin(), x.end());
                ts.insert(ts.end(), k.begin(), k.end());
                const bool hm = globmatch(pv, 0, hs, 0), tm = globmatch(pv, 0, ts, 0);
                anyhead |= hm;
                allhead &= hm;
                anytail |= tm;
                alltail &= tm;
            }
            const patresult hr = p.matchhead(bytesof(k)), tr = p.matchtail(bytesof(k));
            EXPECT_EQ(hr == patno, !anyhead);
            EXPECT_EQ(tr == patno, !anytail);
            EXPECT_TRUE(hr != patyes || allhead);
            EXPECT_TRUE(tr != patyes || alltail);
        }
    }
}
