// The source format's errors: each bad line is named by file and line, the
// rest of the file is still checked, and nothing is written.
#include <gtest/gtest.h>

#include "mkdictutil.h"

namespace {

// One faulty source and the single error it must give; line counts from 1 within source.
struct badcase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char *name;
    const char8_t *source;
    int line;
    const char8_t *message; // UTF-8: messages quote the source as written
};

const badcase badcases[] = {
    {"UnknownDirective", u8"@entry あ\n本文\n\n@entri い\n", 4, u8"unknown directive @entri"},
    {"TextOutsideEntry", u8"@entry あ\n本文\n\n続き\n", 4,
     u8"text outside an entry (start one with @entry or @kanji)"},
    {"ReadingNotKana", u8"@entry 言丸\n@read kotomaru\n本文\n", 2,
     u8"a reading is written in kana: \"kotomaru\""},
    {"NoReading", u8"@entry 言丸\n本文\n", 1,
     u8"the entry has no reading: add @read or begin the headword with it"},
    // A headword of marks alone gives no key to file the entry under.
    {"HeadwordOfMarksOnly", u8"@entry ・\n本文\n", 1,
     u8"the entry has no reading: add @read or begin the headword with it"},
    {"UnknownIndex", u8"@entry あ\n@index 3.1\n", 2, u8"no index has the id \"3.1\""},
    {"IndexWithOwnKeys", u8"@entry あ\n@index 7\n", 2,
     u8"index 7 takes its own keys: write @key 7 WORD"},
    {"KeyWithoutWord", u8"@entry あ\n@key 7\n", 2, u8"@key needs an index id and a key"},
    {"UnknownMarkup", u8"@entry あ\n本文{zz:1}\n", 2, u8"unknown markup {zz:1}"},
    {"UnclosedBrace", u8"@entry あ\n本文{F0B8\n", 2, u8"'{' without '}' (write a brace as {{)"},
    {"NotTwoByteCode", u8"@entry あ\n{0041}\n", 2, u8"{0041} is not a two-byte Shift-JIS code"},
    {"MediaName", u8"@entry あ\n{fig:toolongname}\n", 2,
     u8"media name \"toolongname\" must be 1 to 8 letters, digits, '_' or '-'"},
    {"NoShiftJisForm", u8"@entry あ\n顔😀\n", 2,
     u8"character U+1F600 has no Shift-JIS form (write an external character as {XXXX})"},
    // Code page 932 has 髙 only among its IBM extensions, which the display
    // treats as external characters.
    {"OnlyAnIbmExtension", u8"@entry あ\n髙\n", 2,
     u8"character U+9AD9 has no Shift-JIS form (write an external character as {XXXX})"},
    {"ControlCharacter", u8"@entry あ\n本\x01文\n", 2, u8"control character 0x01 in the text"},
    {"KanjiWithoutStrokes", u8"@kanji 山\n@radical やま\n本文\n", 1,
     u8"the kanji entry has no @strokes"},
    {"KanjiWithoutRadical", u8"@kanji 山\n@strokes 3\n本文\n", 1,
     u8"the kanji entry has no @radical"},
    {"UnknownRadical", u8"@kanji 山\n@strokes 3\n@radical やまへ\n", 3,
     u8"no radical is named \"やまへ\" (give a name of the radical list or .N)"},
    {"RadicalNumberWithoutRow", u8"@kanji 山\n@strokes 3\n@radical .67\n", 3,
     u8"no radical is named \".67\" (give a name of the radical list or .N)"},
    {"StrokesOutOfRange", u8"@kanji 山\n@strokes 0\n", 2,
     u8"@strokes needs a stroke count from 1 to 99"},
    {"KanjiHeadword", u8"@kanji やま\n@strokes 3\n@radical やま\n", 1,
     u8"a kanji entry's headword line begins with the kanji"},
    {"StrokesInMainEntry", u8"@entry あ\n@strokes 3\n", 2,
     u8"@strokes belongs to kanji (@kanji) entries"},
    {"IndexInKanjiEntry", u8"@kanji 山\n@index 2.1\n", 2,
     u8"@index belongs to main-text (@entry) entries"},
    {"AttributeOutsideEntry", u8"@read あ\n", 1,
     u8"@read outside an entry (start one with @entry or @kanji)"},
    {"FrontMatterNumber", u8"@text 7\n", 1,
     u8"@text needs the number of a front-matter text, 3 to 6"},
};

class badsource : public ::testing::TestWithParam<badcase> {};

// Exit status 1 stands for errors in the source; the tests of bad usage and of output that cannot
// be created expect 2.
TEST_P(badsource, IsNamedByFileAndLineAndNothingIsWritten) {
    REQUIRE_MKDICT();
    const badcase &c = GetParam();
    tempdir t;
    runresult r = compile(t, u8s(c.source));
    EXPECT_EQ(r.status, 1) << r.out;
    std::string want =
        t.path() + "/src.txt:" + std::to_string(c.line) + ": error: " + u8s(c.message);
    // The newline makes the match reach the end of the message, so extra text after it would fail
    // the test.
    EXPECT_NE(r.out.find(want + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("nothing written"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(t.path() + "/dict"));
}

// Names each case after its name field instead of its index, so a failure or a test filter shows
// the case directly.
INSTANTIATE_TEST_SUITE_P(mkdict, badsource, ::testing::ValuesIn(badcases),
                         [](const auto &info) { return std::string(info.param.name); });

// A NUL ends no field early: what follows it is still part of the line.
TEST(mkdictsource, NulInsideAStrokeCount) {
    // A field cut at the NUL would read as 3, a valid stroke count, and the source would compile.
    // The NUL is added as a string of length one, since a C string would end at it.
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = compile(t, u8s(u8"@kanji 山\n@strokes 3") + std::string(1, '\0') +
                                 u8s(u8"9\n@radical やま\n"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(
        r.out.find(t.path() + "/src.txt:2: error: @strokes needs a stroke count from 1 to 99\n"),
        std::string::npos)
        << r.out;
}

TEST(mkdictsource, EveryBadLineIsReportedInOneRun) {
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = compile(t, u8s(u8"@entry あ\n{bad}\n\n@entry い\n@index 1.5\n\nはぐれた行\n"));
    EXPECT_EQ(r.status, 1);
    std::string p = t.path() + "/src.txt:";
    EXPECT_NE(r.out.find(p + "2: error: unknown markup {bad}"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(p + "5: error: no index has the id \"1.5\""), std::string::npos);
    EXPECT_NE(r.out.find(p + "7: error: text outside an entry"), std::string::npos);
    EXPECT_NE(r.out.find("kotomaru-mkdict: 3 errors; nothing written"), std::string::npos);
}

// With no @media line, the file is looked for in the directory of the source itself.
TEST(mkdictsource, MissingMediaFileIsOnlyAWarning) {
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = compile(t, u8s(u8"@entry あ\n図。{fig:nofile}\n"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(t.path() + "/src.txt:2: warning: media file " + t.path() +
                         "/nofile.fif not found; the link is written without it"),
              std::string::npos)
        << r.out;
    // The mark and its link record are there; no file is listed after it.
    EXPECT_EQ(search(t.path() + "/dict", {"a"}), "あ\n図。〔図版〕\n\n");
}

// Two files of one name from different media directories would be one file
// of the dictionary: an error, where the same file twice is not.
TEST(mkdictsource, MediaFilesOfOneNameFromTwoDirectories) {
    REQUIRE_MKDICT();
    tempdir t;
    t.write("a/x.fif", "A\n");
    t.write("b/x.fif", "B\n");
    runresult r = compile(t, u8s(u8"@media a\n@entry あ\n{fig:x}\n\n@media ./a\n@entry い\n"
                                 u8"{colour:x}\n\n@media b\n@entry う\n{fig:x}\n"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(t.path() + "/src.txt:11: error: media file " + t.path() +
                         "/b/x.fif would take the place of " + t.path() +
                         "/a/x.fif (multim/fractal/x.fif)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("src.txt:7:"), std::string::npos) << r.out;
}

// Neither failure is an error in a source line, so both give status 2 and leave the temporary
// directory empty.
TEST(mkdictsource, UnreadableSourceAndBadUsage) {
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = mkdict({"-o", t.path() + "/dict", t.path() + "/none.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("kotomaru-mkdict: cannot read " + t.path() + "/none.txt"),
              std::string::npos)
        << r.out;
    r = mkdict({t.path() + "/none.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("no output directory (-o DIR)"), std::string::npos) << r.out;
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{});
}

TEST(mkdictsource, HelpAndVersion) {
    REQUIRE_MKDICT();
    runresult r = mkdict({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: kotomaru-mkdict -o DIR", 0), 0u) << r.out;
    // The same build version as kotomaru's own.
    r = mkdict({"--version"});
    EXPECT_EQ(r.status, 0);
    const std::string v = runkotomaru({"--version"}).out;
    const std::string build = v.substr(v.find("\nbuild ") + 7);
    EXPECT_EQ(r.out, "kotomaru-mkdict " + build);
    // Text that cannot be written is a failure, as kotomaru's is.
    runhow full;
    full.outfile = "/dev/full";
    for (const char *opt : {"--help", "-h", "--version"}) {
        r = runwith(mkdictbin(), {opt}, full);
        EXPECT_EQ(r.status, 2) << opt;
        EXPECT_EQ(r.err, "kotomaru-mkdict: cannot write to standard output\n") << opt;
    }
}

// Each あ takes 2 bytes in Shift-JIS, so the body alone is 4000. The headword adds 2 and the two
// line ends 1 each, which gives 4004. The error names the @entry line, not the long one.
TEST(mkdictsource, EntryLongerThanTheDisplayBufferIsAnError) {
    REQUIRE_MKDICT();
    tempdir t;
    std::string body;
    for (int i = 0; i < 2000; i++)
        body += u8s(u8"あ");
    runresult r = compile(t, u8s(u8"@entry あ\n") + body + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(t.path() +
                         "/src.txt:1: error: the entry is 4004 bytes long in Shift-JIS; at most "
                         "4000 fit"),
              std::string::npos)
        << r.out;
}

// A regular file stands where the parent directory should be, so creation fails whatever the
// user's permissions. The message says "beside" because the compiler first writes to a temporary
// directory next to the target. The system's reason after the colon is left unchecked.
TEST(mkdictsource, OutputThatCannotBeCreated) {
    REQUIRE_MKDICT();
    tempdir t;
    std::string src = t.write("src.txt", u8s(u8"@entry あ\n本文\n"));
    t.write("file", "not a directory\n");
    runresult r = mkdict({"-q", "-o", t.path() + "/file/dict", src});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("kotomaru-mkdict: cannot create a directory beside " + t.path() +
                         "/file/dict: "),
              std::string::npos)
        << r.out;
    // Parent directories are made when missing.
    r = mkdict({"-q", "-o", t.path() + "/a/b/dict", src});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(search(t.path() + "/a/b/dict", {"a"}), "あ\n本文\n\n");
}

TEST(mkdictsource, LayoutConventions) {
    REQUIRE_MKDICT();
    tempdir t;
    // CRLF line ends, a byte-order mark, comments, escaped '@' and '{', and
    // an entry ended by the end of the file.
    runresult r =
        compile(t, u8s(u8"\uFEFF# c\r\n@entry あ\r\n\\@印 {{括弧}\r\n# 注\r\n@read あ い"));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(search(t.path() + "/dict", {"i"}), "あ\n@印 {括弧}\n\n");
}

} // namespace
