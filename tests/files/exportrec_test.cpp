// The rules the export writers share: the headwords of a UTF-8 headword
// line, the rules of part-of-speech marks, the names files may have inside
// an export.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/exportrec.h"
#include "support/testutil.h"

namespace {

// The reading is the text before the opening bracket, and it exists only if that bracket stands on
// the first line. In the CR row the line ends before 【, so あい becomes the one form and the reading
// stays empty.
TEST(exportrec, parsehead) {
    struct row {
        const char *name;
        // A u8 literal has char8_t elements in C++20 and does not convert to std::string, so the
        // rows hold pointers and u8s makes the strings to compare.
        const char8_t *line, *reading;
        std::vector<const char8_t *> forms;
    } rows[] = {
        {"reading and form", u8"たべる【食べる】", u8"たべる", {u8"食べる"}},
        {"forms parted by the dot", u8"まるい【丸い・円い】", u8"まるい", {u8"丸い", u8"円い"}},
        {"no brackets: one form", u8"ことば", u8"", {u8"ことば"}},
        {"full-width capitals", u8"ＣＤ－ＲＯＭ", u8"", {u8"ＣＤ－ＲＯＭ"}},
        {"the first line only", u8"あい【愛】\n本文【別】", u8"あい", {u8"愛"}},
        {"a CR ends the line too", u8"あい\r【愛】", u8"", {u8"あい"}},
        {"text after the brackets", u8"あお【青】（名）", u8"あお", {u8"青"}},
        {"unclosed: to the line's end", u8"かお【顔・貌", u8"かお", {u8"顔", u8"貌"}},
        {"blanks dropped", u8" やま　【 山 ・　岳 】", u8"やま", {u8"山", u8"岳"}},
        {"empty and repeated forms dropped", u8"か【・火・・火・】", u8"か", {u8"火"}},
        {"no reading before the bracket", u8"【記号】", u8"", {u8"記号"}},
        {"empty brackets", u8"なに【】", u8"なに", {}},
        {"empty line", u8"", u8"", {}},
    };
    for (const row &r : rows) {
        const exporthead got = parsehead(u8s(r.line));
        std::vector<std::string> want;
        // Comparing whole vectors checks order and count as well: か【・火・・火・】 must give exactly one
        // 火.
        for (const char8_t *f : r.forms)
            want.push_back(u8s(f));
        EXPECT_EQ(got.reading, u8s(r.reading)) << r.name;
        EXPECT_EQ(got.forms, want) << r.name;
    }
}

// A mark counts only inside parentheses that close on the same line. Subtypes fold into their
// class, as v5k-s and v5aru do into rulev5, while lookalikes such as v51 and vsx add nothing. The
// bits of all groups in the text are combined.
TEST(exportrec, rules) {
    struct row {
        const char *text;
        unsigned want;
    } rows[] = {
        {"(v1,vt) to eat", rulev1},
        {"(v5r) to run\n(2) (v5k-s) to go", rulev5},
        {"(n,vs) study", rulevs},
        {"(vs-i) to do", rulevs},
        {"(vk) to come", rulevk},
        {"(adj-i) round; (adj-ix) good", ruleadji},
        {"(1) (v1-s) (v5aru) (vs-s)", rulev1 | rulev5 | rulevs},
        {"(n) (adj-na) (v) (vz) (adj) (v51) (vsx)", 0},
        {"(v5)", rulev5},
        {"no marks (v1", 0},
        {"(v1\n) across a line", 0},
        {"( v1 , vk )", rulev1 | rulevk},
    };
    for (const row &r : rows)
        EXPECT_EQ(exportrules(r.text), r.want) << r.text;
    EXPECT_EQ(rulenames(rulev1 | rulevs | ruleadji), "v1 vs adj-i");
    EXPECT_EQ(rulenames(rulev5 | rulevk), "v5 vk");
    EXPECT_EQ(rulenames(0), "");
}

TEST(exportrec, names) {
    // The expected value comes from the first character, so "..a" must be refused although it
    // stands among accepted names.
    for (const char *good : {"FIG1.png", "a-b_c.MOV", "x", "..a"})
        EXPECT_EQ(exportname(good), good[0] != '.') << good;
    for (const char *bad : {"", ".", "..", ".hidden", "a/b", "a\\b", "c:x", "a b", "\x01", "n\n",
                            "\xe5\x9b\xb3.png", "*"})
        EXPECT_FALSE(exportname(bad)) << bad;
    // The length limit is inclusive: 255 bytes pass, 256 do not.
    EXPECT_TRUE(exportname(std::string(255, 'a')));
    EXPECT_FALSE(exportname(std::string(256, 'a')));

    struct row {
        const char *path;
        // The kind picks the directory of the result, not the path: a bare FIG1.fif with
        // linkcolour still lands in fractal/, which linkfig uses too.
        linkkindid kind;
        const char *want;
    } rows[] = {
        {"/dict/multim/fractal/FIG1.fif", linkfig, "fractal/FIG1.fif"},
        {"/dict/multim/use/U1.fif", linkuse, "use/U1.fif"},
        {"d/multim/movie/M.mov", linkmovie, "movie/M.mov"},
        {"d/multim/knj/K0001.mov", linkstroke, "knj/K0001.mov"},
        {"FIG1.fif", linkcolour, "fractal/FIG1.fif"},
        // Only the file's own name counts, and it must be a plain one.
        {"/dict/multim/fractal/..", linkfig, ""},
        {"/dict/multim/fractal/", linkfig, ""},
        {"/dict/multim/fractal/a b.fif", linkfig, ""},
        {"/dict/multim/fractal/.fif", linkfig, ""},
    };
    for (const row &r : rows)
        EXPECT_EQ(medianame({r.path, r.kind}), r.want) << r.path;
    // The file name x.fif is plain, so the empty result here comes from the kind alone.
    EXPECT_EQ(medianame({"/d/x.fif", linkkindid(linkkindcount)}), "");
}

} // namespace
