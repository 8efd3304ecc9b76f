// The Yomitan writer: the zip read back file by file and each JSON file
// parsed: the index, a term row for each written form with its reading,
// rules, glossary (the text's lines, then the pictures) and tags, the kanji
// rows, the tag bank; pictures stored once and other multimedia files left
// out and counted; banks of at most 10,000 rows, term and kanji banks in
// any order.
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <string>
#include <utility>
#include <vector>

#include "base/fileio.h"
#include "files/yomitanwrite.h"
#include "support/exportfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace {

// The files of a zip in their order, with their bytes.
std::vector<std::pair<std::string, std::string>> unzipped(const std::string &path) {
    // Walks the zip in directory order and reads each file whole. The loop ends on any code but
    // UNZ_OK, so an error while stepping shows up as files missing from the list.
    std::vector<std::pair<std::string, std::string>> out;
    unzFile z = unzOpen64(path.c_str());
    EXPECT_NE(z, nullptr) << path;
    if (!z) return out;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        unz_file_info64 info{};
        char name[512] = {};
        EXPECT_EQ(unzGetCurrentFileInfo64(z, &info, name, sizeof name, nullptr, 0, nullptr, 0),
                  UNZ_OK);
        EXPECT_EQ(unzOpenCurrentFile(z), UNZ_OK);
        std::string bytes(info.uncompressed_size, '\0');
        if (!bytes.empty()) {
            // The call returns the number of bytes read or a negative error, so a short read fails
            // too.
            EXPECT_EQ(unzReadCurrentFile(z, bytes.data(), unsigned(bytes.size())),
                      int(bytes.size()));
        }
        // minizip compares the CRC on closing only when the file was read to its end, which the
        // full-size read above sees to.
        EXPECT_EQ(unzCloseCurrentFile(z), UNZ_OK) << name << ": CRC";
        out.emplace_back(name, bytes);
    }
    unzClose(z);
    return out;
}

// Keeps the order of the zip, so comparing these names also checks the order in which the files
// were written.
std::vector<std::string> namesof(const std::vector<std::pair<std::string, std::string>> &files) {
    std::vector<std::string> names;
    for (const auto &f : files)
        names.push_back(f.first);
    return names;
}

// Takes the first file of that name. A missing one is recorded as a failure and gives a null
// value, which then differs from any array or object expected.
json filejson(const std::vector<std::pair<std::string, std::string>> &files,
              const std::string &name) {
    for (const auto &f : files)
        if (f.first == name) return json::parse(f.second);
    ADD_FAILURE() << "no " << name;
    return json();
}

// The expected form of a text: "a", "", "b" become a div, a br and a div. Starting from an array
// makes an empty list come out as [] and not null.
json lines(std::vector<std::string> ls) {
    json c = json::array();
    for (const std::string &l : ls)
        c.push_back(l.empty() ? json{{"tag", "br"}} : json{{"tag", "div"}, {"content", l}});
    return c;
}

// All lines together are one structured item, and each picture adds an item after it, so a text
// with one picture has a glossary of two.
json glossary(std::vector<std::string> ls, std::vector<std::string> pictures = {}) {
    json g = json::array({{{"type", "structured-content"}, {"content", lines(std::move(ls))}}});
    for (const std::string &p : pictures)
        g.push_back({{"type", "image"}, {"path", p}});
    return g;
}

TEST(yomitanwrite, quoting) {
    EXPECT_EQ(jsonquote("a\"b\\c\n\t\x01\x7f"), "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\"");
    EXPECT_EQ(jsonquote(u8s(u8"橋")), std::string("\"") + u8s(u8"橋") + "\"");
    // Bytes that are no UTF-8: a lone second byte, a cut character, an
    // overlong form, a surrogate.
    const std::string fffd = "\xef\xbf\xbd";
    // The literal is split because a hex escape takes every hex digit that follows, and the b
    // would become part of it.
    EXPECT_EQ(jsonquote("a\x80"
                        "b"),
              "\"a" + fffd + "b\"");
    // Each bad byte is replaced by itself: a three-byte character cut after two bytes gives two
    // marks, the surrogate below three.
    EXPECT_EQ(jsonquote("\xe6\xa9"), "\"" + fffd + fffd + "\"");
    EXPECT_EQ(jsonquote("\xc0\xaf"), "\"" + fffd + fffd + "\"");
    EXPECT_EQ(jsonquote("\xed\xa0\x80"), "\"" + fffd + fffd + fffd + "\"");
    // U+1F600, a valid four-byte character, passes through unescaped.
    EXPECT_EQ(jsonquote("\xf0\x9f\x98\x80"), "\"\xf0\x9f\x98\x80\"");
}

TEST(yomitanwrite, fixture) {
    const exportfixture f;
    tempdir t;
    const std::string path = t.path() + "/out.zip";
    // A file already at the path must give way to the new zip, and the listing below shows that
    // nothing else is left beside it.
    t.write("out.zip", "an older export");
    yomitanwriter w;
    ASSERT_TRUE(writefixture(w, path, f)) << w.failure().path << ": " << w.failure().why;
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out.zip"});
    const auto files = unzipped(path);
    EXPECT_EQ(namesof(files),
              (std::vector<std::string>{"index.json", "term_bank_1.json", "kanji_bank_1.json",
                                        "tag_bank_1.json", "fractal/HASHI.png"}));
    // Compared as parsed values, so neither the spacing nor the order of the keys matters.
    EXPECT_EQ(filejson(files, "index.json"), json({{"title", u8s(u8"言丸 見本")},
                                                   {"revision", "1.0.0"},
                                                   {"format", 3},
                                                   {"sequenced", true},
                                                   {"description", u8s(u8"見本の辞書。\n二行目。")},
                                                   {"url", "https://example.org/kotomaru"}}));
    std::string png;
    ASSERT_EQ(loadfile(f.picture.c_str(), png), 0);
    EXPECT_EQ(files.back().second, png);

    const std::string hashi = u8s(u8"はし"), marui = u8s(u8"まるい"), enzan = u8s(u8"えんざん");
    const json bridge = glossary({hashi + u8s(u8"【橋】"), u8s(u8"川の上にかけわたした道。")},
                                 {"fractal/HASHI.png"});
    // One glossary for two rows, as the entry has two written forms. The movie this entry also
    // refers to has no item here.
    const json round =
        glossary({marui + u8s(u8"【丸い・円い】"), u8s(u8"(adj-i) 円や球のような形である。")},
                 {"fractal/HASHI.png"});
    // No HTML escapes here, unlike in StarDict's text: the signs stand as written, and parsing
    // undoes the JSON quoting.
    const json calc =
        glossary({enzan + u8s(u8"【演算】"), u8s(u8"a<b & \"c\"\tのような式の計算。\\n")});
    // A row is term, reading, definition tags, rules, score, glossary, sequence and term tags. The
    // reading is empty where the entry has no other written form, the rules keep v1 but not vt,
    // and rows of one entry share its sequence number, as both with 6 do.
    const json want = json::array({
        {u8s(u8"食べる"), u8s(u8"たべる"), "", "v1", 0,
         glossary({u8s(u8"たべる【食べる】"), u8s(u8"(v1,vt) 口に入れてかみ、のみこむ。"),
                   u8s(u8"「ご飯を―」")}),
         1, "food"},
        {u8s(u8"橋"), hashi, "", "", 0, bridge, 2, ""},
        {u8s(u8"箸"), hashi, "", "", 0,
         glossary({u8s(u8"はし【箸】"), u8s(u8"食べ物をはさむ二本の細い棒。")}), 3, "food"},
        {u8s(u8"ＣＤ－ＲＯＭ"), "", "", "", 0,
         glossary({u8s(u8"ＣＤ－ＲＯＭ"), u8s(u8"読み出し専用のコンパクトディスク。")}), 4,
         "alphabet"},
        {u8s(u8"ことば"), "", "", "", 0,
         glossary({u8s(u8"ことば"), u8s(u8"人が考えを伝えるための音声や文字。"), "",
                   u8s(u8"（別の段落）")}),
         5, ""},
        {u8s(u8"丸い"), marui, "", "adj-i", 0, round, 6, ""},
        {u8s(u8"円い"), marui, "", "adj-i", 0, round, 6, ""},
        {u8s(u8"演算"), enzan, "", "", 0, calc, 7, ""},
    });
    EXPECT_EQ(filejson(files, "term_bank_1.json"), want);
    // A row is the character, its on and kun readings parted by spaces, tags, meanings and a map
    // of statistics, whose numbers are strings.
    EXPECT_EQ(filejson(files, "kanji_bank_1.json"),
              json::array({{u8s(u8"橋"),
                            u8s(u8"キョウ"),
                            hashi,
                            "",
                            json::array({u8s(u8"川にかけわたした道"), u8s(u8"なかだち")}),
                            {{"strokes", "16"}, {"radical", u8s(u8"木")}}},
                           {u8s(u8"食"),
                            u8s(u8"ショク ジキ"),
                            u8s(u8"たべる くう"),
                            "jouyou",
                            json::array({u8s(u8"たべる")}),
                            {{"strokes", "9"}, {"radical", u8s(u8"食")}}}}));
    // Each row is name, category, order, notes and score. The names used in the statistics need
    // rows here as well as the tags; one without a description gets empty notes.
    EXPECT_EQ(filejson(files, "tag_bank_1.json"),
              json::array({{"food", "", 0, u8s(u8"百科・食"), 0},
                           {"alphabet", "", 0, u8s(u8"ABC索引"), 0},
                           {"jouyou", "", 0, "", 0},
                           {"strokes", "misc", 0, u8s(u8"画数"), 0},
                           {"radical", "misc", 0, u8s(u8"部首"), 0}}));
    EXPECT_EQ(w.counts().entries, f.entries.size());
    // Seven entries make eight rows, because one of them has two written forms.
    EXPECT_EQ(w.counts().terms, 8u);
    EXPECT_EQ(w.counts().kanji, 2u);
    EXPECT_EQ(w.counts().media, 1u) << "the picture, once";
    EXPECT_EQ(w.counts().notpicture, 1u) << "the movie";
}

// A bank holds 10,000 rows at most; a kanji between entries closes the
// term bank and the next entry opens a new one.
TEST(yomitanwrite, banks) {
    exportfixture f;
    f.info.tags.clear();
    tempdir t;
    yomitanwriter w;
    ASSERT_TRUE(w.begin(t.path() + "/d.zip", f.info));
    exportentry e;
    e.text = "x\n";
    // One word each, so one row each: the first 10,000 fill a bank and the last starts the second.
    for (int i = 0; i < 10001; i++) {
        e.head = {"", {std::string("w").append(std::to_string(i))}};
        ASSERT_TRUE(w.entry(e));
    }
    ASSERT_TRUE(w.kanji(f.kanji[0]));
    // e still holds the last entry of the loop. Written again, it gets a row and a sequence number
    // of its own.
    ASSERT_TRUE(w.entry(e));
    ASSERT_TRUE(w.kanji(f.kanji[1]));
    ASSERT_TRUE(w.commit());
    const auto files = unzipped(t.path() + "/d.zip");
    // Term and kanji banks are numbered separately, and each stands in the zip in the order it was
    // closed, the last kanji bank and the tags at commit.
    EXPECT_EQ(namesof(files),
              (std::vector<std::string>{"index.json", "term_bank_1.json", "term_bank_2.json",
                                        "kanji_bank_1.json", "term_bank_3.json",
                                        "kanji_bank_2.json", "tag_bank_1.json"}));
    EXPECT_EQ(filejson(files, "term_bank_1.json").size(), 10000u);
    EXPECT_EQ(filejson(files, "term_bank_2.json").size(), 1u);
    // Field 6 is the sequence: 10,001 entries came before, and neither a new bank nor the kanji
    // between them restarts or advances it.
    EXPECT_EQ(filejson(files, "term_bank_3.json")[0][6], 10002) << "the sequence goes on";
    EXPECT_EQ(w.counts().terms, 10002u);
    EXPECT_EQ(w.counts().kanji, 2u);
}

} // namespace
