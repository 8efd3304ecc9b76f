// INF reader and writer: round trip through the link lookup, the page cache
// and its limits, tables that do not fit their page, the open failures, the
// header lines and the -zi page dump next to the DAT text.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "files/dat.h"
#include "files/datwrite.h"
#include "files/inf.h"
#include "files/infformat.h"
#include "files/infwrite.h"
#include "files/readers.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace {

// DAT page 1, and the INF page that describes it: spans inside the page,
// one cut in the middle of a two-byte character, one running past the end.
const std::string datpage1 = "abcdefghij\x82\xa0\x82\xa2xyz";

// The fixture is deliberately uneven: two links share position 5, one link lies past the text, the
// label "12" is shorter than its field, and only the first of two headwords has a data record. The
// expected dump texts below depend on these values.
infpagedesc sampledesc() {
    infpagedesc d;
    d.attrs = {{0, 3, 1}, {3, 2, 0x10066}, {10, 3, 2}, {15, 10, 7}};
    d.links = {{5, 2, 20003, 3, "0001"}, {5, 1, 1, 9, "0002"}, {40, 2, 1, 1, "12"}};
    d.heads = {{"0001", 0, 10}, {"0002", 10, 4}};
    d.headdata = {"abcdefghij"};
    return d;
}

// Where the sample page's tables stand: the page at 16, its header of 48
// bytes, then 4 attribute, 3 link, 2 headword and 1 headword-data records.
constexpr uint32_t pageat = 16, pagelen = 48 + 48 + 60 + 24 + 264;

// Holds the directory and both paths for one test, so a test can rewrite or reopen a file by the
// name it was opened under.
struct files {
    tempdir t;
    std::string dat, inf;
};

// Writes the DAT and INF files and opens both.
void openboth(files &f, const std::vector<std::string> &dat, const std::string &infbytes) {
    f.dat = f.t.write("data/d.dat", datbuild(dat));
    f.inf = f.t.write("data/d.inf", infbytes);
    ASSERT_EQ(datopen(rs.dat, f.dat.c_str()), 0);
    ASSERT_EQ(infopen(rs.inf, f.inf.c_str()), 0);
}

std::string dump(uint32_t first, uint32_t last, int want = 0) {
    int r = 0;
    std::string out = capture([&] { r = infdump(rs.inf, rs.dat, first, last); });
    EXPECT_EQ(r, want);
    return out;
}

// Stops after the first address line because the tests that patch table fields leave everything up
// to here unchanged.
const std::string pagetop = "《INFページダンプ》\n"
                            "   INFページ番号: 1\n"
                            "     INFページ長: 444\n"
                            "\n"
                            "《INFページヘッダー情報》\n"
                            "      付帯情報表アドレス: 00000000\n";

// Table addresses count from the start of the file, not of the page. The attribute table stands at
// 16 + 48 = 0x40, the links 48 bytes on at 0x70, the headwords 60 on at 0xac and their data 24 on
// at 0xc4.
const std::string sampledump = pagetop + "      文字属性表アドレス: 00000040\n"
                                         "        文字属性表サイズ: 00000030\n"
                                         "    リンク情報表アドレス: 00000070\n"
                                         "      リンク情報表サイズ: 0000003c\n"
                                         "    見出し情報表アドレス: 000000ac\n"
                                         "      見出し情報表サイズ: 00000018\n"
                                         "        データ表アドレス: 00000000\n"
                                         "  見出しデータ表アドレス: 000000c4\n"
                                         "    見出しデータ表サイズ: 00000108\n"
                                         "\n";
// Positions are byte offsets from 0 into the DAT page. The span at 10 covers 82 A0 82, so the
// halved second character is dropped and only あ shows. The one at 15 asks for 10 bytes, but the
// page has 17, which leaves "yz".
const std::string attrdump = "《文字属性表》\n"
                             "  本文位置 --長さ-- --属性--\n"
                             "  00000000 00000003 00000001  \"abc\"(大)\n"
                             "  00000003 00000002 00010066  \"de\"(小青)\n"
                             "  0000000a 00000003 00000002  \"あ\"(青)\n"
                             "  0000000f 0000000a 00000007  \"yz\"(不明)\n"
                             "\n";
// The link at 40 starts beyond the 17-byte page, so its text is empty but its row still appears.
// The label is shown at its full four bytes, padded with blanks.
const std::string linkdump = "《リンク情報表》\n"
                             "  本文位置 --長さ-- -タイプ- リンク先 要素番号\n"
                             "  00000005 00000002 00004e23 00000003 \"0001\"  \"fg\"\n"
                             "  00000005 00000001 00000001 00000009 \"0002\"  \"f\"\n"
                             "  00000028 00000002 00000001 00000001 \"12  \"  \"\"\n"
                             "\n";
// Headword 2 has no data record, so its row ends after the length while the column title stays.
const std::string headdump = "《見出し情報・見出しデータ表》\n"
                             "  -番号- 本文位置 --長さ-- 見出し\n"
                             "  \"0001\" 00000000 0000000a abcdefghij\n"
                             "  \"0002\" 0000000a 00000004\n"
                             "\n";

// Sets a 32-bit field of the sample file.
std::string patched(std::initializer_list<std::pair<size_t, uint32_t>> fields) {
    // Field positions count from the start of the file, so a page header field is given as pageat
    // plus its offset. The file has a single page.
    std::string bytes = infbuild({sampledesc()});
    for (auto [at, v] : fields)
        put32le(bytes.data() + at, v);
    return bytes;
}

} // namespace

TEST(inf, roundtrip) {
    const std::string bytes = infbuild({sampledesc()});
    EXPECT_EQ(get32le(bytes.data()), 1u);
    EXPECT_EQ(get32le(bytes.data() + infdirpos(1) + infooffset), pageat);
    EXPECT_EQ(get32le(bytes.data() + infdirpos(1) + infolength), pagelen);
    EXPECT_EQ(bytes.size(), pageat + pagelen);
    files f;
    openboth(f, {datpage1}, bytes);
    EXPECT_TRUE(infisopen(rs.inf));
    inflink l{};
    EXPECT_EQ(inffindlink(rs.inf, 5, l), -1); // no page loaded yet
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    // The first record at the position, not a later one.
    ASSERT_EQ(inffindlink(rs.inf, 5, l), 0);
    EXPECT_EQ(l.pos, 5u);
    EXPECT_EQ(l.len, 2u);
    EXPECT_EQ(l.type, 20003u);
    EXPECT_EQ(l.target, 3u);
    EXPECT_EQ(std::string(l.label, 4), "0001");
    ASSERT_EQ(inffindlink(rs.inf, 40, l), 0);
    EXPECT_EQ(l.target, 1u);
    EXPECT_EQ(std::string(l.label, 4), "12  ");
    EXPECT_EQ(inffindlink(rs.inf, 6, l), -1);
    EXPECT_EQ(infpage(rs.inf, 0), -1);
    EXPECT_EQ(infpage(rs.inf, 2), -1);
    EXPECT_EQ(infclose(rs.inf), 0);
    EXPECT_FALSE(infisopen(rs.inf));
    EXPECT_EQ(infclose(rs.inf), -1);
    EXPECT_EQ(inffindlink(rs.inf, 5, l), -1);
    EXPECT_EQ(infpage(rs.inf, 1), -1);
    EXPECT_EQ(infhead(rs.inf), -1);
    EXPECT_EQ(infdump(rs.inf, rs.dat, 1, 1), -1);
}

TEST(inf, dump) {
    files f;
    openboth(f, {datpage1}, infbuild({sampledesc()}));
    // Comparing hex shows differing bytes in a failure message instead of Japanese text that may
    // look alike.
    EXPECT_EQ(hexof(dump(1, 1)), hexof(sampledump + attrdump + linkdump + headdump));
    // Nothing for a range that runs backwards.
    EXPECT_EQ(dump(2, 1), "");
}

TEST(inf, dumpheadwords) {
    // Without headword data the column line has no headword column; a
    // headword that fills its 256 bytes is shown whole and no further.
    resetall();
    files f;
    infpagedesc none = sampledesc(), full = sampledesc();
    none.headdata.clear();
    // 256 letters leave no room for a terminating NUL, so the reader has to stop at the field's
    // width.
    full.headdata = {std::string(256, 'h'), "second"};
    // The dump takes the text for INF page N from DAT page N, so two INF pages need two DAT pages.
    openboth(f, {datpage1, datpage1}, infbuild({none, full}));
    std::string out = dump(1, 2);
    EXPECT_NE(out.find("《見出し情報・見出しデータ表》\n"
                       "  -番号- 本文位置 --長さ--\n"
                       "  \"0001\" 00000000 0000000a\n"
                       "  \"0002\" 0000000a 00000004\n\n"),
              std::string::npos);
    // The newline straight after the last h is what catches a read running on past the field.
    EXPECT_NE(out.find("  -番号- 本文位置 --長さ-- 見出し\n"
                       "  \"0001\" 00000000 0000000a " +
                       std::string(256, 'h') +
                       "\n"
                       "  \"0002\" 0000000a 00000004 second\n\n"),
              std::string::npos);
}

TEST(inf, dumpemptypage) {
    files f;
    // One page with no tables is just its 48-byte header. Absent tables have address and size 0,
    // and the dump prints those zeros but no table blocks.
    openboth(f, {"text"}, infbuild({{}}));
    std::string want = "《INFページダンプ》\n   INFページ番号: 1\n     INFページ長: 48\n\n"
                       "《INFページヘッダー情報》\n";
    for (const char *label :
         {"      付帯情報表アドレス", "      文字属性表アドレス", "        文字属性表サイズ",
          "    リンク情報表アドレス", "      リンク情報表サイズ", "    見出し情報表アドレス",
          "      見出し情報表サイズ", "        データ表アドレス", "  見出しデータ表アドレス",
          "    見出しデータ表サイズ"})
        want += std::string(label) + ": 00000000\n";
    EXPECT_EQ(dump(1, 1), want + "\n");
}

TEST(inf, tablesoutsidepage) {
    // Each row breaks one table of the sample page; the dump keeps the
    // header block and every other table, and skips the broken one.
    const size_t ph = pageat;
    struct row {
        const char *name;
        std::string bytes;
        std::string tables; // what follows the header block
        bool findlink;
    } rows[] = {
        {"attribute size 25: two records", patched({{ph + infattrtab.sizeat, 25}}),
         attrdump.substr(0, attrdump.find("  0000000a")) + "\n" + linkdump + headdump, true},
        {"attribute table past the page", patched({{ph + infattrtab.sizeat, pagelen}}),
         linkdump + headdump, true},
        {"link table before the page", patched({{ph + inflinktab.addrat, pageat - 1}}),
         attrdump + headdump, false},
        {"link table at address 0", patched({{ph + inflinktab.addrat, 0}}), attrdump + headdump,
         false},
        {"link size 0xFFFFFFFF", patched({{ph + inflinktab.sizeat, 0xFFFFFFFF}}),
         attrdump + headdump, false},
        {"link address 0xFFFFFFFF", patched({{ph + inflinktab.addrat, 0xFFFFFFFF}}),
         attrdump + headdump, false},
        {"headword table past the page", patched({{ph + infheadtab.addrat, pageat + pagelen}}),
         attrdump + linkdump, true},
        {"headword data past the page", patched({{ph + infhdatatab.sizeat, 265}}),
         attrdump + linkdump +
             "《見出し情報・見出しデータ表》\n"
             "  -番号- 本文位置 --長さ--\n"
             "  \"0001\" 00000000 0000000a\n"
             "  \"0002\" 0000000a 00000004\n\n",
         true},
    };
    for (const auto &r : rows) {
        resetall();
        files f;
        openboth(f, {datpage1}, r.bytes);
        std::string out = dump(1, 1);
        EXPECT_TRUE(out.starts_with(pagetop)) << r.name;
        const size_t tables = out.find("《文字属性表》") != std::string::npos
                                  ? out.find("《文字属性表》")
                                  : out.find("《リンク情報表》");
        ASSERT_NE(tables, std::string::npos) << r.name;
        EXPECT_EQ(out.substr(tables), r.tables) << r.name;
        inflink l;
        EXPECT_EQ(inffindlink(rs.inf, 5, l), r.findlink ? 0 : -1) << r.name;
    }
}

TEST(inf, shortpageheader) {
    // A page shorter than its header: the missing words read as 0, not as
    // whatever follows the page in the file or an earlier page left behind.
    resetall();
    files f;
    std::string bytes = infbuild({sampledesc(), sampledesc()});
    put32le(bytes.data() + infdirpos(2) + infolength, 4);
    const uint32_t page2 = get32le(bytes.data() + infdirpos(2) + infooffset);
    put32le(bytes.data() + page2 + infphextra, 0x1234);
    openboth(f, {datpage1, datpage1}, bytes);
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    std::string out = dump(2, 2);
    EXPECT_NE(out.find("     INFページ長: 4\n"), std::string::npos);
    EXPECT_NE(out.find("      付帯情報表アドレス: 00001234\n"), std::string::npos);
    EXPECT_NE(out.find("        文字属性表サイズ: 00000000\n"), std::string::npos);
    EXPECT_EQ(out.find("《文字属性表》"), std::string::npos);
    inflink l;
    EXPECT_EQ(inffindlink(rs.inf, 5, l), -1);
}

TEST(inf, pagelimits) {
    struct row {
        uint32_t length;
        int want;
    } rows[] = {{65535, 0}, {65536, -1}, {0xFFFFFFFF, -1}};
    for (const auto &r : rows) {
        resetall();
        files f;
        std::string bytes = infbuild({{}});
        bytes.resize(70000);
        put32le(bytes.data() + infdirpos(1) + infolength, r.length);
        openboth(f, {"text"}, bytes);
        EXPECT_EQ(infpage(rs.inf, 1), r.want) << r.length;
    }
    // Directory entries and page data that the file does not hold.
    std::string cut = infbuild({sampledesc()}).substr(0, 20);
    put32le(cut.data(), 2);
    struct bad {
        const char *name;
        std::string bytes;
        uint32_t page;
    } bads[] = {
        {"directory entry cut short", cut, 2},
        {"page data one byte past the end", patched({{infdirpos(1) + infooffset, pageat + 1}}), 1},
        {"page offset past the end", patched({{infdirpos(1) + infooffset, 1000000}}), 1},
        {"page offset 0xFFFFFFFF", patched({{infdirpos(1) + infooffset, 0xFFFFFFFF}}), 1},
    };
    for (const auto &b : bads) {
        resetall();
        files f;
        openboth(f, {datpage1, datpage1}, b.bytes);
        EXPECT_EQ(infpage(rs.inf, b.page), -1) << b.name;
    }
}

TEST(inf, dumprange) {
    // Page N + 1 ends the dump after page N; so does a DAT page that is missing.
    resetall();
    {
        files f;
        openboth(f, {datpage1, datpage1}, infbuild({sampledesc()}));
        std::string out = dump(1, 2, -1);
        EXPECT_EQ(out, sampledump + attrdump + linkdump + headdump);
    }
    resetall();
    {
        files f;
        openboth(f, {datpage1}, infbuild({sampledesc(), sampledesc()}));
        std::string out = dump(1, 3, -1);
        EXPECT_TRUE(out.starts_with("《INFページダンプ》\n   INFページ番号: 1\n"));
        EXPECT_EQ(out.find("《INFページダンプ》", 1), std::string::npos);
        EXPECT_TRUE(out.ends_with(headdump));
    }
    resetall();
    {
        files f;
        openboth(f, {datpage1}, infbuild({sampledesc()}));
        datclose(rs.dat);
        EXPECT_EQ(dump(1, 1, -1), "");
    }
}

TEST(inf, cache) {
    files f;
    openboth(f, {datpage1}, infbuild({sampledesc()}));
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    infpagedesc other;
    other.links = {{7, 1, 0, 42, "9999"}};
    // Another file put in its place, as a build does it (by renaming).
    const std::string next = f.inf + ".new";
    savefile(next.c_str(), infbuild({other}));
    std::rename(next.c_str(), f.inf.c_str());
    // Still the page as first loaded.
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    inflink l;
    EXPECT_EQ(inffindlink(rs.inf, 5, l), 0);
    EXPECT_EQ(inffindlink(rs.inf, 7, l), -1);
    // A failed load forgets it; so does closing.
    EXPECT_EQ(infpage(rs.inf, 2), -1); // out of range: the cache stays
    EXPECT_EQ(inffindlink(rs.inf, 5, l), 0);
    infclose(rs.inf);
    ASSERT_EQ(infopen(rs.inf, f.inf.c_str()), 0);
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    ASSERT_EQ(inffindlink(rs.inf, 7, l), 0);
    EXPECT_EQ(l.target, 42u);
    std::string bytes = infbuild({sampledesc()});
    put32le(bytes.data() + infdirpos(1) + infolength, 65536);
    savefile(f.inf.c_str(), bytes);
    infclose(rs.inf);
    ASSERT_EQ(infopen(rs.inf, f.inf.c_str()), 0);
    EXPECT_EQ(infpage(rs.inf, 1), -1);
    EXPECT_EQ(inffindlink(rs.inf, 7, l), -1);
}

TEST(inf, openfailures) {
    tempdir t;
    auto openout = [](const std::string &p, std::string &out) {
        int r = 0;
        out = capture([&] { r = infopen(rs.inf, p.c_str()); });
        return r;
    };
    std::string out;
    EXPECT_EQ(capture([] { EXPECT_EQ(infopen(rs.inf, nullptr), -1); }),
              "kotomaru: INFファイルがありません\n");
    const std::string missing = t.path() + "/none.inf";
    EXPECT_EQ(openout(missing, out), -1);
    EXPECT_EQ(out, "kotomaru: INFファイル " + missing + " がオープンできません\n");
    const std::string shortfile = t.write("short.inf", h("01000000 000000"));
    EXPECT_EQ(openout(shortfile, out), -1);
    EXPECT_EQ(out, "kotomaru: INFファイルヘッダーが読めません\n");
    EXPECT_FALSE(infisopen(rs.inf));
    const std::string good = t.write("good.inf", infbuild({sampledesc()}));
    ASSERT_EQ(openout(good, out), 0);
    ASSERT_EQ(infpage(rs.inf, 1), 0);
    EXPECT_EQ(openout(shortfile, out), -1);
    EXPECT_EQ(out, "");
    inflink l;
    EXPECT_EQ(inffindlink(rs.inf, 5, l), 0);
    infclose(rs.inf);
}

TEST(inf, head) {
    files f;
    openboth(f, {datpage1, datpage1}, infbuild({sampledesc(), {}}));
    EXPECT_EQ(capture([] { EXPECT_EQ(infhead(rs.inf), 0); }),
              "《INFヘッダー情報》\n   INFファイル名: " + f.inf + "\n   INFページ総数: 2\n\n");
}
