// Kanji search end to end on a small kanji dictionary: each criterion alone,
// their combinations and the intersection rules, the key and headword lists,
// the -v heading, the usage text for every malformed field, and missing or
// damaged files; bushufind and bushutab in process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "base/byteorder.h"
#include "commands/kanjisearch.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

// A few dozen kanji whose readings, stroke counts and radicals agree. Twelve
// strokes: 間 握 温 絵 喜 湖 港 森 晴 渡 葉; radicals of three strokes: くち 31,
// かわ 51, てへん 81, さんずい 108, くさ 186, いとがしら 57.
fixkanjidict kanjidict() {
    fixkanjidict d;
    d.kanji = {
        {"亜", {"あ", "つぐ"}, 7, 7},
        {"哀", {"あい", "あわれ"}, 9, 31},
        {"愛", {"あい", "いとしい"}, 13, 76},
        {"挨", {"あい"}, 10, 81},
        {"相", {"あい", "そう"}, 9, 141},
        {"藍", {"あい", "らん"}, 18, 186},
        {"間", {"あいだ", "あい", "かん", "ま"}, 12, 227},
        {"青", {"あお", "せい"}, 8, 234},
        {"握", {"あく", "にぎる"}, 12, 81},
        {"悪", {"あく", "わるい"}, 11, 76},
        {"暗", {"あん", "くらい"}, 13, 90},
        {"一", {"いち", "ひと"}, 1, 1, "一\nいち・ひと\n{DD:1}\n"},
        {"温", {"おん", "あたたかい"}, 12, 108},
        {"海", {"かい", "うみ"}, 9, 108},
        {"絵", {"かい", "え"}, 12, 165},
        {"靴", {"か", "くつ"}, 13, 239},
        {"鞄", {"ほう", "かばん"}, 14, 239},
        {"喜", {"き", "よろこぶ"}, 12, 31},
        {"凶", {"きょう"}, 4, 18},
        {"湖", {"こ", "みずうみ"}, 12, 108},
        {"港", {"こう", "みなと"}, 12, 108},
        {"州", {"しゅう", "す"}, 6, 51},
        {"巡", {"じゅん", "めぐる"}, 6, 51},
        {"出", {"しゅつ", "でる"}, 5, 18},
        {"森", {"しん", "もり"}, 12, 96},
        {"静", {"せい", "しずか"}, 14, 234},
        {"晴", {"せい", "はれる"}, 12, 90},
        {"池", {"ち", "いけ"}, 6, 108},
        {"渡", {"と", "わたる"}, 12, 108},
        {"葉", {"よう", "は"}, 12, 186},
        {"林", {"りん", "はやし"}, 8, 96},
        // Its kanji page names no page of the text file.
        {"幻", {"まぼろし", "げん"}, 4, 57, "", 99},
    };
    d.radstrokes = {{1, 1},   {7, 2},   {18, 2},  {31, 3},  {51, 3},  {57, 3},
                    {76, 4},  {81, 3},  {90, 4},  {96, 4},  {108, 3}, {141, 5},
                    {165, 6}, {186, 3}, {227, 8}, {234, 8}, {239, 9}};
    // Record 99 of the reading list does not exist.
    d.rawkeys["かきくけこ"] = {1, 99, 3};
    d.tables[3] = {"K0001"};
    d.media = {"multim/knj/K0001.mov"};
    return d;
}

struct dict {
    fixkanjidict d;
    tempdir t;
    explicit dict(fixkanjidict f = kanjidict()) : d(std::move(f)) { writekanji(t, d); }
    dict(fixkanjidict f, const fixfiles &files) : d(std::move(f)) { writefiles(t, files); }
    std::string opt() const { return "-d" + t.path(); }
    // The entries of these kanji as the display prints them, in this order.
    std::string shown(const std::vector<std::string> &ks) const {
        std::string s;
        for (const std::string &k : ks)
            s += kanjitext(d, kanjiindex(d, k)) + "\n";
        return s;
    }
    // Their listing lines.
    std::string lines(const std::vector<std::string> &ks) const {
        std::string s;
        for (const std::string &k : ks) {
            std::string head = k;
            head.resize(42, ' ');
            const fixkanji &x = d.kanji[kanjiindex(d, k)];
            const int32_t page = x.kanjipage ? x.kanjipage : int32_t(kanjiindex(d, k) + 1);
            s += head + "\t-m2 " + std::to_string(page) + ".0\n";
        }
        return s;
    }
    runresult runit(std::vector<std::string> args) const {
        args.insert(args.begin(), {opt(), "-m2"});
        return runkotomaru(args);
    }
    std::string run(const std::vector<std::string> &args) const {
        runresult r = runit(args);
        EXPECT_EQ(r.status, wantstatus(r.out)) << hexof(r.out);
        return r.out;
    }
};

const std::vector<std::string> ai = {"哀", "愛", "挨", "相", "藍", "間"};
const std::vector<std::string> twelve = {"間", "握", "温", "絵", "喜", "湖",
                                         "港", "森", "晴", "渡", "葉"};
const std::vector<std::string> sanzui12 = {"温", "湖", "港", "渡"};

std::string listhead() {
    return std::string("見出し") + std::string(36, ' ') + "\tページ位置\n";
}
std::string heading(const std::string &criteria) {
    return "《データ=漢字「言丸」" + criteria + "》\n\n";
}

TEST(kanjisearch, criteria) {
    dict k;
    // The mark prints as its substitute, the reference line after the entry.
    const std::string one = "一\nいち・ひと\n〔書き順〕\n\n";
    const std::string link = "〔書き順〕: " + k.t.path() + "/multim/knj/K0001.mov\n\n";
    struct row {
        const char *name;
        std::string term;
        std::string want;
    } rows[] = {
        {"a kanji shows its entry", "亜", k.shown({"亜"})},
        {"two kanji: the first counts", "亜愛", k.shown({"亜"})},
        {"a kanji with an asterisk", "亜*", k.shown({"亜"})},
        {"a kanji not in the dictionary", "唖", ""},
        {"a kanji typed as an escape", ".s889f", k.shown({"亜"})},
        {"a reading: the index list's order", "あい", k.shown(ai)},
        {"a romanised reading", "ai", k.shown(ai)},
        {"a reading in katakana: the index files it in hiragana", "アイ", k.shown(ai)},
        {"a prefix: the page of two keys is shown twice", "あい*", k.shown(ai) + k.shown({"間"})},
        {"an unknown reading", "ほげ", ""},
        {"a stroke count: the stroke list's order", "/12", k.shown(twelve)},
        {"a stroke count beyond the stroke index", "/31", ""},
        {"a stroke count without kanji", "/2", "DN: 総画数2の項目はありません\n"},
        {"an entry with a stroke-order link", "一", one + link},
        {"a kanji page outside the text file", "まぼろし", "DAT: \"幻\"が見つかりません\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(k.run({r.term}), r.want) << r.name;
}

TEST(kanjisearch, intersection) {
    dict k;
    struct row {
        const char *name;
        std::string term;
        std::string want;
    } rows[] = {
        {"reading and strokes", "あい/9", k.shown({"哀", "相"})},
        {"a reading in katakana and strokes", "アイ/9", k.shown({"哀", "相"})},
        {"an unknown reading and strokes: nothing found", "ほげ/9", ""},
        {"an unknown kanji and strokes: nothing found", "唖/9", ""},
        {"prefix and strokes: both copies of the page", "あい*/12", k.shown({"間", "間"})},
        // A criterion given that matches nothing leaves nothing to agree on.
        {"strokes beyond the index: nothing found", "あい/31", ""},
        {"strokes without kanji: the message, nothing found", "あい/20",
         "DN: 総画数20の項目はありません\n"},
        {"a kanji and its strokes", "渡/12", k.shown({"渡"})},
        {"a kanji and other strokes", "海/12", ""},
        {"strokes and radical strokes", "/12/3",
         k.shown({"握", "温", "喜", "湖", "港", "渡", "葉"})},
        {"radical by name", "/12/さんずい", k.shown(sanzui12)},
        {"radical by number", "/12/.108", k.shown(sanzui12)},
        {"radical romanised", "/12/sanzui", k.shown(sanzui12)},
        {"radical by a prefix: the first row that begins with it", "/12/さん", k.shown(sanzui12)},
        {"radical strokes alone: radicals ascending, kanji in list order", "//4",
         k.shown({"愛", "悪", "暗", "晴", "森", "林"})},
        {"radical alone", "//かわ", k.shown({"州", "巡"})},
        {"the other かわ by its number", "//.239", k.shown({"靴", "鞄"})},
        {"radical strokes with a reading", "あい//3", k.shown({"哀", "挨", "藍"})},
        {"all three", "あい/9/3", k.shown({"哀"})},
        {"radical without kanji of that stroke count", "/12/.18", ""},
        {"an empty radical field is the first row, あお", "/8/", k.shown({"青"})},
        {"radical strokes 0 restrict nothing", "/9/0", k.shown({"哀", "相", "海"})},
    };
    for (const auto &r : rows)
        EXPECT_EQ(k.run({r.term}), r.want) << r.name;

    // No kanji of 12 strokes at all: the stroke criterion finds nothing, and
    // so does the search (the reading alone finds five).
    fixkanjidict f = kanjidict();
    std::erase_if(f.kanji, [](const fixkanji &x) { return x.strokes == 12; });
    dict n(f);
    EXPECT_EQ(n.run({"あい/12"}), "DN: 総画数12の項目はありません\n");
    EXPECT_EQ(n.run({"あい"}), n.shown({"哀", "愛", "挨", "相", "藍"}));
}

TEST(kanjisearch, usage) {
    dict k;
    const char *terms[] = {
        "*あい",      // suffix match
        "*亜",        // suffix match of a kanji
        "/34",        // total strokes above 33
        "/-1",        // negative total strokes
        "/1/18",      // radical strokes above 17
        "/12/.67",    // a number without a row
        "/12/.0",     // number 0
        "/12/.",      // no number
        "/12/.286",   // beyond the table
        "/12/ふじ",   // no name begins so
        "/12/\xB1",   // a byte the conversion has no rule for
        "/12/.s82a0", // an escape is read as a number: 0
        "/",          // no criterion
        "/0/0",       // all zero
        "!!",         // a reading that converts to nothing
    };
    for (const char *t : terms) {
        runresult r = k.runit({t});
        EXPECT_EQ(r.status, 1) << t;
        EXPECT_EQ(r.out.rfind("霧笛館言丸CD-ROM検索ユーティリティー", 0), 0u) << t << "\n" << r.out;
    }
    // A malformed reading: its message; another criterion keeps the search.
    const std::string bad = "kotomaru: 検索文字列に誤りがあります\n\n";
    EXPECT_EQ(k.run({".x/8"}), bad + k.shown({"青", "林"}));
    runresult r = k.runit({".x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(bad, 0), 0u);
    // Earlier terms have been searched when a later one is refused.
    r = k.runit({"亜", "/34"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind(k.shown({"亜"}) + "霧笛館", 0), 0u);
}

TEST(kanjisearch, headinglistsgivencriteria) {
    dict k;
    struct row {
        std::string term, criteria;
        std::string body;
    } rows[] = {
        {"亜唖", ", 漢字=亜唖", k.shown({"亜"}) + countline(1)},
        {"ai", ", 音訓=あい, 条件=完全一致", k.shown(ai) + countline(6)},
        {"ai*/12", ", 音訓=あい, 条件=前方一致, 総画数=12", k.shown({"間", "間"}) + countline(2)},
        {"/12/3", ", 総画数=12, 部首画数=3",
         k.shown({"握", "温", "喜", "湖", "港", "渡", "葉"}) + countline(7)},
        {"/12/.18", ", 総画数=12, 部首名=うけばこ", countline(0)},
        {"/12/", ", 総画数=12, 部首名=あお", countline(0)},
        {"/12/.239", ", 総画数=12, 部首名=かわ", countline(0)},
        {"//kawahe", ", 部首名=かわへん", countline(0)},
        {"ほげ", ", 音訓=ほげ, 条件=完全一致", countline(0)},
        {"まぼろし", ", 音訓=まぼろし, 条件=完全一致",
         "DAT: \"幻\"が見つかりません\n" + countline(0)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(k.run({"-v", r.term}), heading(r.criteria) + r.body) << r.term;
}

TEST(kanjisearch, listmode) {
    dict k;
    const std::string h = listhead();
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"a kanji", {"-l", "亜"}, h + k.lines({"亜"}) + "\n"},
        {"a kanji not found: nothing", {"-l", "唖"}, ""},
        {"a reading", {"-l", "あい"}, h + k.lines(ai) + "\n"},
        {"a prefix: every list, the count of all",
         {"-l", "-v", "あい*"},
         heading(", 音訓=あい, 条件=前方一致") + h + k.lines(ai) + k.lines({"間"}) + "\n" +
             countline(7)},
        {"a page outside the text is listed",
         {"-l", "まぼろし"},
         h + "幻" + std::string(40, ' ') + "\t-m2 99.0\n\n"},
        {"every stage its own heading, lines and closing",
         {"-l", "あい/12/さんずい"},
         h + k.lines(ai) + "\n" + h + k.lines(twelve) + "\n" + h +
             k.lines({"温", "海", "湖", "港", "池", "渡"}) + "\n"},
        {"かわ is radical 51",
         {"-l", "/12/かわ"},
         h + k.lines(twelve) + "\n" + h + k.lines({"州", "巡"}) + "\n"},
        {"radical 239",
         {"-l", "/12/.239"},
         h + k.lines(twelve) + "\n" + h + k.lines({"靴", "鞄"}) + "\n"},
        {"radical strokes: radicals ascending",
         {"-l", "//3"},
         h +
             k.lines({"哀", "喜", "州", "巡", "幻", "挨", "握", "温", "海", "湖", "港", "池", "渡",
                      "藍", "葉"}) +
             "\n"},
        {"a stage that finds nothing: its heading only", {"-l", "/31"}, h},
        {"-v: every stage its count",
         {"-l", "-v", "亜/7/2"},
         heading(", 漢字=亜, 総画数=7, 部首画数=2") + h + k.lines({"亜"}) + "\n" + countline(1) +
             h + k.lines({"亜"}) + "\n" + countline(1) + h + k.lines({"亜", "凶", "出"}) + "\n" +
             countline(3)},
        {"-v: count 0 without an empty line",
         {"-l", "-v", "ほげ/31"},
         heading(", 音訓=ほげ, 条件=完全一致, 総画数=31") + h + countline(0) + h + countline(0)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(k.run(r.args), r.want) << r.name;
}

TEST(kanjisearch, keymode) {
    dict k;
    const std::string h = "検索キー (候補数)\n";
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"exact: the key and its count", {"-x", "あい"}, h + "あい (6)\n\n"},
        {"prefix: every key", {"-x", "あい*"}, h + "あい (6)\nあいだ (1)\n\n"},
        {"not found: the heading only", {"-x", "ほげ"}, h},
        {"strokes and radical are not searched", {"-x", "あい/12/3"}, h + "あい (6)\n\n"},
        {"a kanji prints nothing", {"-x", "亜"}, ""},
        {"strokes alone print nothing", {"-x", "/12"}, ""},
        {"-v: a kanji prints the heading only", {"-x", "-v", "亜"}, heading(", 漢字=亜")},
        {"-v: the count of keys",
         {"-x", "-v", "あい*"},
         heading(", 音訓=あい, 条件=前方一致") + h + "あい (6)\nあいだ (1)\n\n" + countline(2)},
        {"-v: exact counts one key",
         {"-x", "-v", "あい"},
         heading(", 音訓=あい, 条件=完全一致") + h + "あい (6)\n\n" + countline(1)},
    };
    for (const auto &r : rows)
        EXPECT_EQ(k.run(r.args), r.want) << r.name;
}

TEST(kanjisearch, unreadablerecords) {
    dict k;
    const std::string lst = "LST: \"かきくけこ\"が見つかりません\n";
    // Exact: the rest of the list is skipped; prefix: the next element follows.
    EXPECT_EQ(k.run({"かきくけこ"}), lst + k.shown({"亜"}));
    EXPECT_EQ(k.run({"かきくけこ*"}), lst + k.shown({"亜", "愛"}));
    // The stage count grows by the whole list.
    EXPECT_EQ(k.run({"-l", "-v", "かきくけこ"}), heading(", 音訓=かきくけこ, 条件=完全一致") +
                                                     listhead() + k.lines({"亜"}) + lst + "\n" +
                                                     countline(3));

    // The lists behind the stroke and radical indexes lose their last
    // records: the header still counts them, so the files are damaged (said
    // when each opens), and the records they hold are read.
    fixkanjidict f = kanjidict();
    fixfiles files = kanjifiles(f);
    files["list/d310000.lst"].resize(54 * 25);
    files["list/d320000.lst"].resize(54 * 23);
    dict c(f, files);
    // d310000 keeps 24 records: 12 strokes are records 16 to 26 (間 to 葉),
    // 13 strokes 27 to 29.
    const std::string cut = "kotomaru: LSTファイルヘッダーが読めません\n";
    const std::string t12 = "LST: 総画数12の項目が見つかりません\n";
    const std::string t13 = "LST: 総画数13の項目が見つかりません\n";
    EXPECT_EQ(c.run({"/12"}),
              cut + t12 + t12 + c.shown({"間", "握", "温", "絵", "喜", "湖", "港", "森", "晴"}));
    EXPECT_EQ(c.run({"/13"}), cut + t13 + t13 + t13);
    // d320000 keeps 22 records: radical 108 (records 18 to 23) loses 渡.
    EXPECT_EQ(c.run({"//さんずい"}), cut + "LST: 部首番号108の項目が見つかりません\n" +
                                         c.shown({"温", "海", "湖", "港", "池"}));
    // Radical strokes skip unreadable records silently (radicals 227, 234:
    // records 28 to 30).
    EXPECT_EQ(c.run({"-l", "//8"}), cut + listhead());
    // The kanji scan ends with the list: 静 is record 30.
    EXPECT_EQ(c.run({"静"}), cut);
    EXPECT_EQ(c.run({"林"}), cut + c.shown({"林"}));
}

TEST(kanjisearch, missingfiles) {
    const fixkanjidict f = kanjidict();
    struct row {
        const char *file;
        std::vector<std::string> terms;
        std::string want;
    } rows[] = {
        {"index/db300000.idx", {"あい", "あい*"}, "kotomaru: インデックスファイルがありません\n"},
        {"list/d300000.lst", {"あい", "あい*"}, "kotomaru: LSTファイルがありません\n"},
        {"index/dn310000.idx",
         {"あい/12", "/12"},
         "kotomaru: DNインデックスファイルがありません\n"},
        {"list/d310000.lst", {"/12", "/12"}, "kotomaru: LSTファイルがありません\n"},
        {"index/dn320000.idx", {"/12/3", "//3"}, "kotomaru: DNインデックスファイルがありません\n"},
        {"list/dl320.sls", {"/12/3", "/12/3"}, "kotomaru: SLSファイルがありません\n"},
        {"list/d320000.lst", {"/12/.108", "/12/.108"}, "kotomaru: LSTファイルがありません\n"},
        {"data/dh02.dat", {"亜", "/12/3"}, "kotomaru: DATファイルがありません\n"},
    };
    for (const auto &r : rows) {
        fixfiles files = kanjifiles(f);
        files.erase(r.file);
        dict k(f, files);
        // A failed stage closes what it opened: the next term finds every
        // reader closed (a second message, not silence).
        EXPECT_EQ(k.run(r.terms), r.want + r.want) << r.file;
        if (std::string(r.file) == "list/d320000.lst") {
            EXPECT_EQ(k.run({"亜"}), r.want);
        }
        // With -v: the heading, the message and no count line.
        std::string out = k.run({"-v", r.terms[0]});
        EXPECT_EQ(out.substr(out.find("》\n\n") + 4), r.want) << r.file;
    }

    // The key list needs no record list.
    fixfiles nolst = kanjifiles(f);
    nolst.erase("list/d300000.lst");
    dict x(f, nolst);
    EXPECT_EQ(x.run({"-x", "あい"}), "検索キー (候補数)\nあい (6)\n\n");

    // The stages that a criterion needs only: a kanji needs neither index.
    fixfiles files = kanjifiles(f);
    files.erase("index/db300000.idx");
    files.erase("index/dn310000.idx");
    files.erase("index/dn320000.idx");
    files.erase("list/dl320.sls");
    dict k(f, files);
    EXPECT_EQ(k.run({"亜"}), k.shown({"亜"}));
    // Without the information file the entry shows no reference line.
    files = kanjifiles(f);
    files.erase("data/dh02.inf");
    dict n(f, files);
    EXPECT_EQ(n.run({"一"}), "一\nいち・ひと\n〔書き順〕\n\n");
}

TEST(kanjisearch, damagedlists) {
    const fixkanjidict f = kanjidict();
    const uint32_t item = 16 + 16; // dl320.sls: label 16, no aux, 16 more
    {
        // Radical 108's list claims millions of numbers: it is not read.
        fixfiles files = kanjifiles(f);
        patch32(files["list/dl320.sls"], 32 + 107 * item + 16 + 12, 5000000);
        dict k(f, files);
        EXPECT_EQ(k.run({"/12/さんずい"}), ""); // B found nothing, so the search does
        EXPECT_EQ(k.run({"-l", "//3"}),
                  listhead() + "SLS: 部首画数3の項目が見つかりません\n" +
                      k.lines({"哀", "喜", "州", "巡", "幻", "挨", "握", "藍", "葉"}) + "\n");
    }
    {
        // Radical 108's list points beyond the file: the file is damaged.
        fixfiles files = kanjifiles(f);
        patch32(files["list/dl320.sls"], 32 + 107 * item + 16 + 8, 0x7FFFFFF0);
        dict k(f, files);
        EXPECT_EQ(k.run({"/12/.108"}), "kotomaru: SLSファイルヘッダーが読めません\n");
    }
    {
        // The stroke index: item 12's list beyond the file, and an item count
        // of millions in a file of 30 items, which is damaged (said at open).
        fixfiles files = kanjifiles(f);
        std::string &dn = files["index/dn310000.idx"];
        patch32(dn, 64 + 11 * 12, 0x7FFFFFF0);
        patch32(dn, 40, 5000000);
        dict k(f, files);
        const std::string damaged = "kotomaru: DNインデックスファイルヘッダーが読めません\n";
        EXPECT_EQ(k.run({"/12"}), damaged);
        EXPECT_EQ(k.run({"あい/12"}), damaged);
        EXPECT_EQ(k.run({"/9"}), damaged + k.shown({"哀", "相", "海"}));
    }
    {
        // Radical numbers that the radical list lacks, and a radical counted
        // twice: its kanji come twice, and show twice.
        fixkanjidict g = kanjidict();
        g.rawradicalstrokes[2] = {0, 7, 9999, 18, 7};
        g.rawradicalstrokes[5] = {};
        dict k(g);
        const std::string sls = "SLS: 部首画数2の項目が見つかりません\n";
        EXPECT_EQ(k.run({"-l", "//2"}),
                  listhead() + sls + sls + k.lines({"亜", "凶", "出", "亜"}) + "\n");
        EXPECT_EQ(k.run({"//2"}), sls + sls + k.shown({"亜", "凶", "出", "亜"}));
        EXPECT_EQ(k.run({"/7/2"}), sls + sls + k.shown({"亜"}));
        EXPECT_EQ(k.run({"//5"}), "DN: 部首画数5の項目はありません\n");
    }
}

// Points every item of an IDX file whose key field is one of keys at the list
// of the item whose key field is to (keys NUL-padded to 20 bytes; inner-level
// copies of an item are changed alike).
void sharelist(std::string &idx, const std::string &to, const std::vector<std::string> &keys) {
    auto field = [](const std::string &k) { return k + std::string(20 - k.size(), '\0'); };
    const size_t at = idx.find(field(to));
    ASSERT_NE(at, std::string::npos);
    const std::string list = idx.substr(at + 20, 8);
    for (const std::string &k : keys)
        for (size_t p = idx.find(field(k)); p != std::string::npos; p = idx.find(field(k), p + 1))
            idx.replace(p + 20, 8, list);
}

TEST(kanjisearch, sharedlists) {
    // Lists that add up to more numbers than their file can hold share their
    // storage: a damaged file, whose total (a product of two lists) is not
    // reserved. The stage fails like one without memory; the next term finds
    // every reader closed.
    const std::string after = heading(", 漢字=亜") + dict().shown({"亜"}) + countline(1);
    // Each list is no longer than what its numbers name (the readers refuse
    // a longer one), yet together they are more than the files hold.
    const size_t kanjis = kanjidict().kanji.size();
    {
        // As many radicals of three strokes as the radical file has items,
        // all 108, whose list is as many copies of record 1 (一, radical 1)
        // as the kanji list has records: 285 * 32 records.
        fixkanjidict g = kanjidict();
        g.rawradicalstrokes[3] = numlist(g.radicalitems, 108);
        fixfiles files = kanjifiles(g);
        std::string &sls = files["list/dl320.sls"];
        const uint32_t item = 16 + 16;
        patch32(sls, 32 + 107 * item + 16 + 8, uint32_t(sls.size() - get32le(sls.data() + 8)));
        patch32(sls, 32 + 107 * item + 16 + 12, uint32_t(kanjis));
        std::string nums(4 * kanjis, '\0');
        for (size_t i = 0; i < kanjis; i++)
            patch32(nums, 4 * i, 1);
        sls += nums;
        dict k(g, files);
        EXPECT_EQ(k.run({"-v", "/7/3", "亜"}), heading(", 総画数=7, 部首画数=3") + after);
    }
    {
        // A thousand keys that begin with ぬ, each pointing at the list of ぬ:
        // as many copies of record 1 (亜, 7 strokes) as the list has records.
        fixkanjidict g = kanjidict();
        g.rawkeys["ぬ"] = numlist(kanjis, 1);
        std::vector<std::string> keys;
        for (int i = 0; i < 1000; i++) {
            char k[12];
            std::snprintf(k, sizeof k, "%03d", i);
            keys.push_back("ぬ" + std::string(k));
            g.rawkeys[keys.back()] = {1};
        }
        fixfiles files = kanjifiles(g);
        sharelist(files["index/db300000.idx"], "ぬ", keys);
        dict k(g, files);
        EXPECT_EQ(k.run({"-v", "ぬ*/12", "亜"}),
                  heading(", 音訓=ぬ, 条件=前方一致, 総画数=12") + after);
        // The key list reserves nothing: every key is listed.
        const std::string out = k.run({"-x", "ぬ*"});
        const std::string n = " (" + std::to_string(kanjis) + ")\n";
        EXPECT_EQ(out.rfind("検索キー (候補数)\nぬ" + n + "ぬ000" + n, 0), 0u);
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 1001 + 1);
    }
}

TEST(bushufind, cases) {
    struct row {
        const char *field;
        int number;
        const char *name; // null: not found
    } rows[] = {
        {"き", 96, "き"},
        {"かわ", 51, "かわ"},
        {"かわへ", 240, "かわへん"},
        {"あ", 234, "あお"},
        {"", 234, "あお"},
        {"kawa", 51, "かわ"},
        {"sanzui", 108, "さんずい"},
        {"さん", 108, "さんずい"},
        {"ち", 190, "ち"},
        {"ひへん", 91, "ひへん"},
        {".108", 108, "さんずい"},
        {".18", 18, "うけばこ"},
        {".11", 11, "にんにょう"},
        {".239", 239, "かわ"},
        {".274", 274, "ち"},
        {".+1", 1, "いち"},
        {".1x", 1, "いち"},
        {".285", 285, "やく"},
        {"わかんむり", 15, "わかんむり"},
        {"わかんむりa", 0, nullptr}, // longer than the name
        {".67", 0, nullptr},
        {".0", 0, nullptr},
        {".", 0, nullptr},
        {".-5", 0, nullptr},
        {".286", 0, nullptr},
        {"ふじ", 0, nullptr},
        {"/kawa", 0, nullptr}, // katakana: no name
        {"\xB1", 0, nullptr},  // no conversion rule
        {".j3021", 0, nullptr},
    };
    keystate ks;
    for (const auto &r : rows) {
        const char *name = "unset";
        EXPECT_EQ(bushufind(ks, r.field, name), r.number) << r.field;
        if (r.name) {
            EXPECT_STREQ(name, r.name) << r.field;
        } else {
            EXPECT_STREQ(name, "unset") << r.field;
        }
    }
    const char *name = "unset";
    EXPECT_EQ(bushufind(ks, nullptr, name), -1);
    EXPECT_STREQ(name, "unset");
    // A converted field of 65536 bytes is longer than every name.
    const std::string longfield(32768, 'a');
    EXPECT_EQ(bushufind(ks, longfield.c_str(), name), 0);
}

TEST(bushutab, rows) {
    // Ascending byte order, the order in which names are searched.
    for (int i = 1; i < bushucount; i++)
        EXPECT_LE(ustrncmp(bushutab[i - 1].name, bushutab[i].name, 64), 0) << i;
    EXPECT_STREQ(bushutab[0].name, "あお");
    EXPECT_EQ(bushutab[bushucount - 1].number, 15);
    // The 34 numbers without a row, and the three numbers with two names.
    std::map<int, int> uses;
    for (const bushurow &r : bushutab) {
        ASSERT_NE(r.name, nullptr);
        uses[r.number]++;
    }
    std::vector<int> missing, twice;
    for (int n = 1; n <= 285; n++) {
        if (!uses.count(n))
            missing.push_back(n);
        else if (uses[n] == 2)
            twice.push_back(n);
    }
    EXPECT_EQ(missing, (std::vector<int>{67,  68,  69,  70,  71,  72,  73,  74,  75,  95,  120, 121,
                                         122, 123, 124, 125, 126, 155, 156, 157, 158, 159, 160, 177,
                                         222, 223, 236, 237, 250, 260, 268, 269, 270, 275}));
    EXPECT_EQ(twice, (std::vector<int>{11, 18, 102}));
    EXPECT_EQ(uses.size(), 285u - 34u);
}

} // namespace

// A term typed in JIS: the second byte of く (24 2F) is a '/', which must not
// split the term into fields.
TEST(kanjisearch, jistermkeepscharacterswithslashbytes) {
    tempdir t;
    fixkanjidict k;
    k.kanji = {
        {"句", {"く"}, 5, 31},
        {"九", {"く"}, 2, 5},
    };
    k.radstrokes = {{31, 3}, {5, 1}};
    writekanji(t, k);
    const std::string d = "-d" + t.path();
    const std::string jis = "\x1b$B\x24\x2f\x1b(B";
    for (const std::string tail : {"", "/5", "/5/.31"}) {
        runresult typed = runkotomaru({"-cj", "-m2", d, jis + tail});
        runresult roma = runkotomaru({"-cj", "-m2", d, "ku" + tail});
        EXPECT_EQ(typed.status, 0) << tail;
        EXPECT_FALSE(typed.out.empty()) << tail;
        EXPECT_EQ(hexof(typed.out), hexof(roma.out)) << tail;
    }
}
