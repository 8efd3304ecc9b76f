// --json end to end: every kind of run checked against its printed -cu form
// (the same entries, keys and headwords, in the same order, with the same
// texts and links), the members of the term objects, failure messages in
// "errors", and UTF-8 output whatever -c says.
#include <gtest/gtest.h>

#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

// Entries with a quote, a tab, an external character, a pair without a
// UTF-8 form and links; records that cannot be read or point nowhere.
fixdict maindict() {
    fixdict d;
    d.pages = {
        {
            {"あい", {"あい"}, "あい【愛】\n\"いつくしむ\"\tこと{=F0B8}\n"},
            {"あいかぎ", {"あいかぎ"}, "あいかぎ{DA:1}\n図{DB:2}\n"},
            {"あお", {"あお"}, "あお{=8540}\n"},
        },
        {
            {"かぎ", {"かぎ"}, "かぎ【鍵】\n"},
            {"あい", {"あい"}, "あい【藍】\n"},
            {"ぺーじ", {"かんじ"}, "ぺーじ\n", 1},
            {"ぬけ", {"ぬけ"}, "ぬけ\n", 9},
        },
    };
    d.rawkeys["かきくけこ"] = {1, 99, 3};
    d.tables = {{1, {"FIG1"}}, {2, {"MOV1", "MOV2"}}};
    d.media = {"multim/fractal/FIG1.fif", "multim/movie/MOV2.mov"};
    return d;
}

struct dict {
    tempdir t;
    fixbuilt b;
    explicit dict(const fixdict &d = maindict()) : b(writedict(t, d)) {}
    std::vector<std::string> args(const std::string &first, std::vector<std::string> rest) const {
        rest.insert(rest.begin(), {"-d" + t.path(), first});
        return rest;
    }
    std::string printed(const std::vector<std::string> &a) const { return runok(args("-cu", a)); }
    std::vector<json> objects(const std::vector<std::string> &a) const {
        return jsonlines(runok(args("--json", a)));
    }
};

// The printed form of the terms' objects, the results rendered in the
// object's mode; headword lines are compared apart, as pairs.
std::string rendered(const json &o) {
    const std::string mode = o.value("mode", "entries");
    const json &r = o.at("results");
    // The kanji search heads its key list even without -v.
    if (mode == "keys")
        return (o.at("search") == "kanji" ? u8s(u8"検索キー (候補数)\n") : "") + printedkeys(r) +
               (r.empty() ? "" : "\n");
    if (mode == "headwords") return "";
    return printedentries(r);
}

// Checks each term's object against the printed run of the same arguments.
void sameasprinted(const dict &d, const std::vector<std::string> &a, size_t terms,
                   const char *name) {
    const std::string printed = d.printed(a);
    const std::vector<json> objs = d.objects(a);
    ASSERT_EQ(objs.size(), terms) << name;
    std::string text;
    headpairs heads;
    json allerrors = json::array();
    for (size_t i = 0; i < objs.size(); i++) {
        const json &o = objs[i];
        EXPECT_EQ(o.at("term").get<std::string>(), a[a.size() - terms + i]) << name;
        text += rendered(o);
        for (const auto &p :
             jsonheads(o.value("mode", "") == "headwords" ? o.at("results") : json::array()))
            heads.push_back(p);
        for (const auto &e : o.at("errors"))
            allerrors.push_back(e);
    }
    const std::string rest = withouterrors(printed, allerrors);
    if (!heads.empty())
        EXPECT_EQ(heads, printedheads(rest)) << name;
    else
        EXPECT_EQ(text, rest) << name;
}

TEST(jsonrun, wordsearchasprinted) {
    dict d;
    struct row {
        const char *name;
        std::vector<std::string> args;
        size_t terms = 1;
    } rows[] = {
        {"exact, two entries", {"ai"}},
        {"prefix across leaf pages", {"ai*"}},
        {"suffix", {"*kagi"}},
        {"entry with links", {"aikagi"}},
        {"quote, tab and external character", {"ai"}},
        {"pair without a UTF-8 form", {"ao"}},
        {"-x prefix", {"-x", "ai*"}},
        {"-x suffix: keys as stored", {"-x", "*kagi"}},
        {"-l prefix", {"-l", "a*"}},
        {"-l kanji page record", {"-l", "kanji"}},
        {"no match", {"umi"}},
        {"unreadable record in an exact list", {"kakikukeko"}},
        {"unreadable record in a prefix list", {"kakikukeko*"}},
        {"text that cannot be read", {"nuke"}},
        {"position", {"1.0"}},
        {"position not found", {"1.9999"}},
        {"position under -x", {"-x", "1.0"}},
        {"several terms", {"ai", "ao", "2.0", "-kagi"}, 4},
    };
    for (const auto &r : rows)
        sameasprinted(d, r.args, r.terms, r.name);
}

TEST(jsonrun, termobjects) {
    dict d;
    std::vector<json> o = d.objects({"ai", "-x", "*kagi", "1.0"});
    ASSERT_EQ(o.size(), 4u);
    EXPECT_EQ(o[0].at("search"), "word");
    EXPECT_EQ(o[0].at("mode"), "entries");
    EXPECT_EQ(o[0].at("match"), "exact");
    EXPECT_EQ(o[0].at("index"), "1");
    EXPECT_EQ(o[0].at("key"), u8s(u8"あい"));
    EXPECT_EQ(o[0].at("count"), 2);
    EXPECT_EQ(o[0].at("errors"), json::array());
    const json &first = o[0].at("results").at(0);
    EXPECT_EQ(first.at("headword"), u8s(u8"あい"));
    EXPECT_EQ(first.at("position"), fixposstr(d.b.pos[0]));
    EXPECT_EQ(first.at("text"), u8s(u8"あい【愛】\n\"いつくしむ\"\tことkg\n"));
    // Options are no terms: "-x" is a word here, as on the command line.
    EXPECT_EQ(o[1].at("term"), "-x");
    EXPECT_EQ(o[2].at("match"), "suffix");
    EXPECT_EQ(o[2].at("key"), u8s(u8"ぎか"));
    EXPECT_EQ(o[3].at("search"), "position");
    EXPECT_FALSE(o[3].at("results").at(0).contains("headword"));

    const json links = d.objects({"aikagi"})[0].at("results").at(0).at("links");
    EXPECT_EQ(links,
              json::parse(R"([{"mark":"f7da","label":")" + u8s(u8"〔図版〕") + R"(","file":")" +
                          d.t.path() + R"(/multim/fractal/FIG1.fif"},{"mark":"f7db","label":")" +
                          u8s(u8"〔動画〕") + R"(","file":")" + d.t.path() +
                          R"(/multim/movie/MOV2.mov"}])"));

    // -v changes the print, not the data; JSON is UTF-8 whatever -c says.
    const std::string plain = runok(d.args("--json", {"ai", "-l", "a*"}));
    EXPECT_EQ(runok(d.args("--json", {"-v", "ai", "-l", "a*"})), plain);
    for (const char *code : {"-cs", "-ce", "-cj", "-cu"})
        EXPECT_EQ(runok(d.args(code, {"--json", "ai", "-l", "a*"})), plain) << code;
    // The count is the one the -v count line shows: unreadable records too.
    EXPECT_EQ(d.objects({"kakikukeko"})[0].at("count"), 3);
    EXPECT_EQ(d.objects({"-x", "ai*"})[0].at("count"), 2);
}

TEST(jsonrun, substitutesofagaijifile) {
    // The texts of a -g file reach JSON as -cu prints them: a UTF-8 file's
    // as the characters written, a Shift-JIS file's converted; in the text
    // and in the links' labels, with -cu or in a UTF-8 locale without -c.
    dict d;
    const std::string utf8 = d.t.write("utf8.txt", u8s(u8"f0b8\t\U0001F600\u03B1\nf7da\t［図］\n"));
    const std::string sjis = d.t.write("sjis.txt", "f0b8\t＜ｋｇ＞\nf7da\t［図］\n");
    for (const std::string &file : {utf8, sjis})
        sameasprinted(d, {"-g", file, "ai", "aikagi"}, 2, file.c_str());
    const std::vector<json> o = d.objects({"-g", utf8, "ai", "aikagi"});
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].at("results").at(0).at("text"),
              u8s(u8"あい【愛】\n\"いつくしむ\"\tこと\U0001F600\u03B1\n"));
    EXPECT_EQ(o[1].at("results").at(0).at("links").at(0).at("label"), u8s(u8"［図］"));
    const std::vector<std::string> args = d.args("--json", {"-g", utf8, "ai", "aikagi"});
    const runresult inutf8 = runkotomaru(args, {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(inutf8.status, 0);
    EXPECT_EQ(inutf8.out, runok(args));
}

TEST(jsonrun, failures) {
    {
        fixdict f = maindict();
        f.revidxname.clear();
        f.writedat = false;
        dict d(f);
        std::vector<json> o = d.objects({"*kagi", "ai"});
        ASSERT_EQ(o.size(), 2u);
        EXPECT_EQ(o[0].at("errors"),
                  json::array({u8s(u8"kotomaru: 後方一致検索インデックスがありません")}));
        EXPECT_EQ(o[1].at("errors"), json::array({u8s(u8"kotomaru: DATファイルがありません")}));
        EXPECT_EQ(o[1].at("results"), json::array());
        // A headword list needs no text file.
        o = d.objects({"-l", "ai"});
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0].at("results").size(), 2u);
        EXPECT_EQ(o[0].at("errors"), json::array());
    }
    {
        // A refused term: its message and the usage text are its errors, the
        // run ends with status 1 and the terms after it are not searched.
        dict d;
        runresult r = runkotomaru(d.args("--json", {"ao", "*", "ai"}));
        EXPECT_EQ(r.status, 1);
        std::vector<json> o = jsonlines(r.out);
        ASSERT_EQ(o.size(), 2u);
        const json &e = o[1].at("errors");
        ASSERT_EQ(e.size(), 2u);
        EXPECT_EQ(e[0], u8s(u8"kotomaru: 前方一致と後方一致を同時に指定することはできません"));
        EXPECT_NE(e[1].get<std::string>().find(u8s(u8"使用法: kotomaru")), std::string::npos);
    }
    {
        // Messages outside a term are lines of their own.
        dict d;
        std::vector<json> o = d.objects({"-m3", "-x"});
        ASSERT_EQ(o.size(), 1u);
        EXPECT_EQ(o[0], json::parse(R"({"errors":[")" + u8s(u8"検索インデックスはありません") +
                                    R"("]})"));
    }
}

TEST(jsonrun, listingsasprinted) {
    dict d;
    // -x and -l without terms: one object per key or record.
    std::vector<json> keys = d.objects({"-x"});
    EXPECT_EQ(printedkeys(keys) + "\n", d.printed({"-x"}));
    EXPECT_EQ(printedkeys(d.objects({"-r"})) + "\n", d.printed({"-r"}));
    std::vector<json> heads = d.objects({"-l"});
    EXPECT_EQ(heads.size(), d.b.heads.size());
    EXPECT_EQ(jsonheads(heads), printedheads(d.printed({"-l"})));
    // -p: one object per page.
    std::vector<json> pages = d.objects({"-p"});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].at("position"), "2.0");
    EXPECT_EQ(printedentries(pages), d.printed({"-p"}));
}

// A few kanji (readings, strokes, radicals) for the kanji search.
fixkanjidict kanjidict() {
    fixkanjidict d;
    d.kanji = {
        {"哀", {"あい", "あわれ"}, 9, 31},
        {"愛", {"あい", "いとしい"}, 13, 76},
        {"間", {"あいだ", "あい", "かん", "ま"}, 12, 227},
        {"一", {"いち", "ひと"}, 1, 1, "一\nいち・ひと\n{DD:1}\n"},
        {"温", {"おん", "あたたかい"}, 12, 108},
        {"湖", {"こ", "みずうみ"}, 12, 108},
        {"港", {"こう", "みなと"}, 12, 108},
        {"森", {"しん", "もり"}, 12, 96},
        {"幻", {"まぼろし", "げん"}, 4, 57, "", 99},
    };
    d.radstrokes = {{1, 1}, {31, 3}, {57, 3}, {76, 4}, {96, 4}, {108, 3}, {227, 8}};
    d.tables[3] = {"K0001"};
    d.media = {"multim/knj/K0001.mov"};
    return d;
}

struct kdict : dict {
    explicit kdict(int) : dict(maindict()) { writekanji(t, kanjidict()); }
};

TEST(jsonrun, kanjisearchasprinted) {
    kdict d(0);
    const std::string kan = u8s(u8"間");
    struct row {
        const char *name;
        std::vector<std::string> args;
        size_t terms = 1;
    } rows[] = {
        {"reading", {"-m2", "ai"}},
        {"reading prefix", {"-m2", "ai*"}},
        {"reading and strokes", {"-m2", "ai/12"}},
        {"strokes and radical", {"-m2", "/12/sanzui"}},
        {"a kanji", {"-m2", kan}},
        {"stroke order link", {"-m2", "ichi"}},
        {"entry that cannot be read", {"-m2", "maboroshi"}},
        {"-l: every stage's lines", {"-m2", "-l", "ai/12/.108"}},
        {"-x", {"-m2", "-x", "ai*"}},
        {"position", {"-m2", "3.0"}},
    };
    for (const auto &r : rows)
        sameasprinted(d, r.args, r.terms, r.name);

    const json o = d.objects({"-m2", "-l", "ai/12/.108"})[0];
    EXPECT_EQ(o.at("search"), "kanji");
    EXPECT_EQ(o.at("reading"), u8s(u8"あい"));
    EXPECT_EQ(o.at("strokes"), 12);
    EXPECT_EQ(o.at("radical"), 108);
    EXPECT_EQ(o.at("radicalname"), u8s(u8"さんずい"));
    std::vector<std::string> sets;
    for (const json &r : o.at("results"))
        sets.push_back(r.at("set"));
    EXPECT_EQ(sets, (std::vector<std::string>{"reading", "reading", "reading", "strokes", "strokes",
                                              "strokes", "strokes", "strokes", "radical", "radical",
                                              "radical"}));
    EXPECT_EQ(d.objects({"-m2", kan})[0].at("kanji"), kan);

    // The listings and the radical list of the kanji dictionary.
    EXPECT_EQ(jsonheads(d.objects({"-m2", "-l"})), printedheads(d.printed({"-m2", "-l"})));
    EXPECT_EQ(printedkeys(d.objects({"-m2", "-x"})) + "\n", d.printed({"-m2", "-x"}));
    std::vector<json> radicals = d.objects({"-b"});
    EXPECT_EQ(radicals.size(), 285u);
    EXPECT_EQ(printedradicals(radicals) + "\n", d.printed({"-b"}));
}

TEST(jsonrun, kanjipositionsnametheirmenu) {
    // Every result at a position of the kanji dictionary says "menu": "2",
    // whatever gave it: its search's entries and headwords, a position
    // under -m2, its listing, full print and export. Positions of the main
    // text have none, but for a main-list record that names a kanji page.
    kdict d(0);
    struct row {
        const char *name;
        std::vector<std::string> args;
        bool kanji;
    } rows[] = {
        {"kanji entries", {"-m2", "ai"}, true},
        {"kanji headwords", {"-m2", "-l", "ai/12/.108"}, true},
        {"kanji position", {"-m2", "3.0"}, true},
        {"kanji listing", {"-m2", "-l"}, true},
        {"kanji full print", {"-m2", "-p"}, true},
        {"kanji export", {"-m2", "--export"}, true},
        {"entries", {"ai"}, false},
        {"headwords", {"-l", "a*"}, false},
        {"position", {"1.0"}, false},
        {"full print", {"-p"}, false},
        {"export", {"--export"}, false},
        {"listing", {"-l"}, false},
    };
    for (const auto &r : rows) {
        std::vector<json> results;
        for (const json &o : d.objects(r.args)) {
            if (!o.contains("term")) {
                results.push_back(o);
                continue;
            }
            for (const json &e : o.at("results"))
                results.push_back(e);
        }
        EXPECT_FALSE(results.empty()) << r.name;
        for (const json &e : results) {
            if (!e.contains("position")) continue; // a failure
            // The main list's records with a kanji page (ぺーじ, ぬけ) stand
            // for the kanji dictionary's entries there.
            const std::string head = e.value("headword", "");
            const bool kanji = r.kanji || (r.args == std::vector<std::string>{"-l"} &&
                                           (head == u8s(u8"ぺーじ") || head == u8s(u8"ぬけ")));
            if (kanji)
                EXPECT_EQ(e.value("menu", ""), "2") << r.name << ": " << e.dump();
            else
                EXPECT_FALSE(e.contains("menu")) << r.name << ": " << e.dump();
        }
    }
    // The member follows the position, the order the listing has it in.
    const std::string line = runok(d.args("--json", {"-m2", "3.0"}));
    EXPECT_NE(line.find(R"("position":"3.0","menu":"2","text":)"), std::string::npos) << line;
}

} // namespace
