// The web page's JSON API, in process: every search answers what the
// program answers for the same term (the JSON writer's object, compared
// with kotomaru --json), held to its limit; what the dictionary holds; the
// front-matter texts and the radical list; the multimedia files, served only
// when a link table names them and they lie inside the dictionary (paths
// that try to leave it are refused); bad requests; the host check; and many
// threads at once getting the answers one thread gets.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "base/fileio.h"
#include "base/settings.h"
#include "mkdict/mkdictutil.h"
#include "support/jsonutil.h"
#include "text/gaiji.h"
#include "web/webapi.h"
#include "web/webmedia.h"

namespace fs = std::filesystem;

namespace {

const std::string pngbytes = h("89504E470D0A1A0A 0000000D 49484452") + "rest of a picture";

// A dictionary of the compiler's: entries with a picture browsers show, a
// placeholder they do not, a video; kanji; a front-matter text; and
// files beside the linked ones to try the file checks on.
struct webdict {
    tempdir t;
    std::string dir;
    webdict() {
        t.write("media/ring.fif", pngbytes);
        t.write("media/maru.fif", "placeholder figure");
        t.write("media/kaze.mov", "placeholder video");
        for (const char *n : {"evil", "alias", "adir", "gone"})
            t.write(std::string("media/") + n + ".fif", "to be replaced");
        t.write("secret.txt", "outside the dictionary");
        const std::string src = u8s(u8R"(@media media

@text 3
使い方

読みを入力します。

@entry ことば【言葉】
人が使う音声や文字。

@entry ことまる【言丸】
辞書の名。{fig:ring}

@entry ことり【小鳥】
小さな鳥。

@entry まる【丸】
円い形。{fig:maru}{movie:kaze}

@entry まるい【丸い】
円の形をしている。

@entry かぜ【風】
空気の流れ。{movie:kaze}{fig:evil}{fig:alias}{fig:adir}{fig:gone}

@entry たべる【喰べる】
(iK) to eat

@entry たべる【食べる】
to eat
〔常用〕

@kanji 山【サン・やま】
@read サン やま
@strokes 3
@radical やま
高い土地。

@kanji 川【セン・かわ】
@read セン かわ
@strokes 3
@radical かわ
水の流れ。

@kanji 海【カイ・うみ】
@read カイ うみ
@strokes 9
@radical さんずい
塩水。
)");
        // The full-text index where the compiler under test can build it.
        runresult r = compile(t, src,
                              fulltextbin() ? std::vector<std::string>{"--suffix", "--fulltext"}
                                            : std::vector<std::string>{"--suffix"});
        EXPECT_EQ(r.status, 0) << r.out;
        dir = t.path() + "/dict";
        const std::string fr = dir + "/multim/fractal/";
        // A link out of the dictionary, one within it, a directory, a file
        // gone, and a file that no table names.
        fs::remove(fr + "evil.fif");
        fs::create_symlink(t.path() + "/secret.txt", fr + "evil.fif");
        fs::remove(fr + "alias.fif");
        fs::create_symlink("ring.fif", fr + "alias.fif");
        fs::remove(fr + "adir.fif");
        fs::create_directory(fr + "adir.fif");
        fs::remove(fr + "gone.fif");
        t.write("dict/multim/fractal/unnamed.fif", "no table names me");
    }
};

webdict &dict() {
    static webdict d;
    return d;
}

class webapi : public testing::Test {
  protected:
    void SetUp() override {
        loadgaiji();
        settings.dicpath = std::vector<std::string>{dict().dir};
        ASSERT_EQ(webopen(), 0);
    }
    void TearDown() override { webclose(); }
};

// A recognizer of the test's own: it offers what the test says, and notes
// the ink it was given.
struct fakeink {
    std::vector<std::string> offers;
    webink seen;
    size_t asked = 0;
};

webextras withrecognizer(fakeink &f) {
    webextras x;
    x.anki = "http://127.0.0.1:8765";
    x.recognize = [&f](const webink &ink, size_t n) {
        f.seen = ink;
        f.asked = n;
        return f.offers;
    };
    return x;
}

webreply get(const std::string &path, const webparams &p = {}) {
    return webanswer(path, p);
}

json body(const webreply &r) {
    EXPECT_EQ(r.type, "application/json; charset=utf-8");
    try {
        return json::parse(r.body);
    } catch (const json::exception &e) {
        ADD_FAILURE() << "not JSON: " << e.what() << "\n" << r.body;
        return json();
    }
}

json search(const webparams &p, int status = 200) {
    webreply r = get("/api/search", p);
    EXPECT_EQ(r.status, status) << r.body;
    return body(r);
}

// What the program prints for the term with --json and the options.
json program(const std::string &term, std::vector<std::string> opts = {}) {
    opts.insert(opts.begin(), {"-d" + dict().dir, "--json"});
    opts.push_back(term);
    std::vector<json> lines = jsonlines(runkotomaru(opts).out);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? json() : lines[0];
}

} // namespace

// Each kind of search: the answer's result is the program's object for the
// same term, in the same mode, with deinflection (which the page always
// asks for).
TEST_F(webapi, searchesanswerastheprogram) {
    struct searchcase {
        const char *name;
        webparams params;
        std::vector<std::string> opts;
    };
    const std::vector<searchcase> cases = {
        {"exact, romanised", {{"q", "kotoba"}}, {}},
        {"exact, kana", {{"q", u8s(u8"まる")}}, {}},
        {"prefix headwords", {{"q", "koto*"}, {"mode", "headwords"}}, {"-l"}},
        {"prefix entries", {{"q", "koto*"}}, {}},
        {"prefix keys", {{"q", "koto*"}, {"mode", "keys"}}, {"-x"}},
        {"suffix", {{"q", "*maru"}, {"mode", "headwords"}}, {"-l"}},
        {"position", {{"q", "1.0"}, {"mode", "headwords"}}, {}},
        {"code escape", {{"q", ".s82dc82e9"}}, {}},
        {"kanji by strokes and radical", {{"q", "/3/yama"}, {"m", "2"}}, {"-m2"}},
        {"kanji by reading", {{"q", "kawa"}, {"m", "2"}}, {"-m2"}},
        {"kanji itself", {{"q", u8s(u8"海")}, {"m", "2"}}, {"-m2"}},
        {"kanji position", {{"q", "1.0"}, {"m", "2"}}, {"-m2"}},
        {"nothing found", {{"q", "zzz"}}, {}},
        {"a conjugated term", {{"q", "marukatta"}}, {}},
        {"a conjugated term, headwords", {{"q", "marukatta"}, {"mode", "headwords"}}, {"-l"}},
        {"a romanised term respelled", {{"q", "Kotoba"}}, {}},
        {"no suffix index for the row", {{"q", "*ko"}, {"i", "2.14"}}, {"-i2.14"}},
    };
    for (const searchcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> opts = c.opts;
        opts.push_back("--deinflect");
        json want = program(c.params.find("q")->second, opts);
        json got = search(c.params, c.params.count("i") ? 404 : 200);
        if (c.params.count("i")) continue; // a row the dictionary lacks: refused, below
        EXPECT_EQ(got.at("result"), want);
        EXPECT_EQ(got.at("refused"), false);
        EXPECT_EQ(got.at("more"), false);
        EXPECT_EQ(got.at("shown"), want.at("results").size());
    }
}

// A UTF-8 external-character file, read as the server reads -g: its
// substitutes are the characters written, in the text and the labels, as in
// the program's JSON.
TEST_F(webapi, utf8substitutes) {
    tempdir t;
    const std::string file = t.write("gaiji.txt", u8s(u8"f7da\t\U0001F5BC\u03B1\n"));
    settings.gaijifile = file;
    settings.kcode = kcodeutf8;
    ASSERT_EQ(readgaiji(), 0);
    const json got = search({{"q", "maru"}});
    EXPECT_EQ(got.at("result"), program("maru", {"-g", file}));
    const json &entry = got.at("result").at("results").at(0);
    EXPECT_EQ(entry.at("text"), u8s(u8"まる【丸】\n円い形。\U0001F5BC\u03B1〔動画〕\n"));
    EXPECT_EQ(entry.at("links").at(0).at("label"), u8s(u8"\U0001F5BC\u03B1"));
}

TEST_F(webapi, limitholdsresultsandcountsall) {
    json got = search({{"q", "koto*"}, {"mode", "headwords"}, {"limit", "2"}});
    const json &r = got.at("result");
    EXPECT_EQ(r.at("results").size(), 2u);
    EXPECT_EQ(r.at("count"), 3);
    EXPECT_EQ(got.at("shown"), 2);
    EXPECT_EQ(got.at("more"), true);
    // The entries held back bring no links: ことまる's picture stays out.
    got = search({{"q", "koto*"}, {"limit", "1"}});
    EXPECT_EQ(got.at("result").at("results").size(), 1u);
    EXPECT_EQ(got.at("result").at("results")[0].at("headword"), u8s(u8"ことば【言葉】"));
    EXPECT_TRUE(got.at("files").empty()) << got.dump();
    got = search({{"q", "koto*"}, {"limit", "2"}});
    EXPECT_EQ(got.at("files").size(), 1u) << got.dump();
    // The kanji search counts the kanji it holds back, as shown.
    got = search({{"q", "/3"}, {"m", "2"}, {"limit", "1"}});
    EXPECT_EQ(got.at("result").at("results").size(), 1u);
    EXPECT_EQ(got.at("result").at("count"), 2);
    EXPECT_EQ(got.at("more"), true);
    EXPECT_EQ(got.at("result").at("count"), program("/3", {"-m2"}).at("count"));
    // Keys are held to the limit too.
    got = search({{"q", "koto*"}, {"mode", "keys"}, {"limit", "1"}});
    EXPECT_EQ(got.at("result").at("results").size(), 1u);
    EXPECT_EQ(got.at("more"), true);
}

TEST_F(webapi, refusedterm) {
    json got = search({{"q", "x*"}});
    EXPECT_EQ(got.at("refused"), true);
    EXPECT_TRUE(got.at("result").at("results").empty());
    // The server adds no usage text; the next term is answered as ever.
    EXPECT_TRUE(got.at("result").at("errors").empty());
    got = search({{"q", "/99"}, {"m", "2"}});
    EXPECT_EQ(got.at("refused"), true);
    got = search({{"q", "kotoba"}});
    EXPECT_EQ(got.at("result").at("results").size(), 1u);
}

TEST_F(webapi, badrequests) {
    struct badcase {
        const char *name;
        webparams params;
        int status;
    };
    const std::vector<badcase> cases = {
        {"no term", {}, 400},
        {"empty term", {{"q", ""}}, 400},
        {"term too long", {{"q", std::string(webtermmax + 1, 'a')}}, 414},
        {"NUL in the term", {{"q", std::string("ko\0to", 5)}}, 400},
        {"unknown mode", {{"q", "koto"}, {"mode", "all"}}, 400},
        {"limit 0", {{"q", "koto"}, {"limit", "0"}}, 400},
        {"limit too large", {{"q", "koto"}, {"limit", "1001"}}, 400},
        {"limit not a number", {{"q", "koto"}, {"limit", "-5"}}, 400},
        {"unknown index", {{"q", "koto"}, {"i", "3.0"}}, 404},
        {"index the dictionary lacks", {{"q", "koto"}, {"i", "4.0"}}, 404},
        {"a text that is not searched", {{"q", "koto"}, {"m", "3"}}, 404},
        {"a text the dictionary lacks", {{"q", "koto"}, {"m", "5"}}, 404},
        {"offset not a number", {{"q", "koto"}, {"offset", "x"}}, 400},
        {"offset negative", {{"q", "koto"}, {"offset", "-1"}}, 400},
        {"offset too large", {{"q", "koto"}, {"offset", "100001"}}, 400},
        {"common neither 0 nor 1", {{"q", "koto"}, {"common", "yes"}}, 400},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        json got = search(c.params, c.status);
        EXPECT_TRUE(got.contains("error")) << got.dump();
    }
    EXPECT_EQ(get("/api/nothing").status, 404);
    EXPECT_EQ(get("/").status, 404); // the page itself is the server's, not the API's
    EXPECT_EQ(search({{"q", std::string(webtermmax, 'a')}}).at("result").at("count"), 0);
}

TEST_F(webapi, info) {
    json i = body(get("/api/info"));
    std::vector<std::string> menus;
    for (const json &m : i.at("menus"))
        menus.push_back(m.at("id"));
    EXPECT_EQ(menus, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(i.at("menus")[0].at("title"), u8s(u8"言丸本文"));
    // The compiler wrote the whole dictionary's index (with its suffix
    // index) and the multimedia indexes of the entries with links.
    std::vector<std::pair<std::string, bool>> idx;
    for (const json &x : i.at("indexes"))
        idx.emplace_back(x.at("id"), x.at("suffix"));
    EXPECT_EQ(idx, (std::vector<std::pair<std::string, bool>>{
                       {"1", true}, {"9.0", false}, {"9.1", false}, {"9.5", false}}));
    EXPECT_EQ(i.at("index"), "1");
    EXPECT_EQ(i.at("radicals"), true);
    // Without a recognizer no handwriting, without AnkiConnect no cards;
    // the search deinflects, texts are scanned and the full-text index is
    // built.
    const std::string text = fulltextbin() ? R"(,"text")" : "";
    EXPECT_EQ(i.at("features"), json::parse(R"(["deinflect","scan")" + text + "]"));
    EXPECT_EQ(i.at("anki"), "");
    webclose();
    fakeink f;
    ASSERT_EQ(webopen(withrecognizer(f)), 0);
    i = body(get("/api/info"));
    EXPECT_EQ(i.at("features"), json::parse(R"(["handwriting","deinflect","scan")" + text + "]"));
    EXPECT_EQ(i.at("anki"), "http://127.0.0.1:8765");
}

// Page after page: the offset passes over the results before it, the
// pages together are the whole list, and "more" says whether any is left.
TEST_F(webapi, offsetpages) {
    for (const char *mode : {"headwords", "entries", "keys"}) {
        SCOPED_TRACE(mode);
        const json all = search({{"q", "koto*"}, {"mode", mode}});
        json pages = json::array();
        for (int at = 0; at < 4; at++) {
            const json got = search(
                {{"q", "koto*"}, {"mode", mode}, {"limit", "1"}, {"offset", std::to_string(at)}});
            EXPECT_EQ(got.at("offset"), at);
            EXPECT_EQ(got.at("result").at("count"), all.at("result").at("count"));
            EXPECT_EQ(got.at("more"), at < 2) << at;
            for (const json &r : got.at("result").at("results"))
                pages.push_back(r);
            EXPECT_EQ(got.at("shown"), at < 3 ? 1 : 0);
        }
        EXPECT_EQ(pages, all.at("result").at("results"));
    }
    // The files are those of the entries shown: ことまる's picture with the
    // second page only.
    EXPECT_TRUE(search({{"q", "koto*"}, {"limit", "1"}, {"offset", "0"}}).at("files").empty());
    EXPECT_EQ(search({{"q", "koto*"}, {"limit", "1"}, {"offset", "1"}}).at("files").size(), 1u);
}

// common=1 is the program's --common-first; without it the index order.
TEST_F(webapi, commonfirst) {
    for (const char *mode : {"entries", "headwords"}) {
        SCOPED_TRACE(mode);
        const std::vector<std::string> opts = std::string(mode) == "headwords"
                                                  ? std::vector<std::string>{"-l"}
                                                  : std::vector<std::string>{};
        json got = search({{"q", "taberu"}, {"mode", mode}, {"common", "1"}});
        std::vector<std::string> cf = opts;
        cf.push_back("--common-first");
        EXPECT_EQ(got.at("result"), program("taberu", cf));
        EXPECT_EQ(got.at("result").at("results")[0].at("headword"), u8s(u8"たべる【食べる】"));
        got = search({{"q", "taberu"}, {"mode", mode}, {"common", "0"}});
        EXPECT_EQ(got.at("result"), program("taberu", opts));
        EXPECT_EQ(got.at("result").at("results")[0].at("headword"), u8s(u8"たべる【喰べる】"));
    }
}

// Handwriting: the strokes as the recognizer gets them, and of what it
// offers only the kanji the kanji dictionary holds, in its order.
TEST_F(webapi, handwriting) {
    webreply r = get("/api/handwriting", {{"w", "300"}, {"h", "300"}, {"s", "[[1,2]]"}});
    EXPECT_EQ(r.status, 404) << "no recognizer";
    webclose();
    fakeink f;
    ASSERT_EQ(webopen(withrecognizer(f)), 0);
    f.offers = {u8s(u8"あ"), u8s(u8"食"),   u8s(u8"川"), "x",
                u8s(u8"山"), u8s(u8"川山"), u8s(u8"海")};
    r = get("/api/handwriting",
            {{"w", "300"}, {"h", "200"}, {"s", " [[10, 20,30,40],[ 5,6 ], [-3,250]] "}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(body(r).at("candidates"), json::array({u8s(u8"川"), u8s(u8"山"), u8s(u8"海")}));
    EXPECT_EQ(f.asked, webrecognized);
    EXPECT_EQ(f.seen.width, 300);
    EXPECT_EQ(f.seen.height, 200);
    using pts = std::vector<std::pair<int, int>>;
    ASSERT_EQ(f.seen.strokes.size(), 3u);
    EXPECT_EQ(f.seen.strokes[0], (pts{{10, 20}, {30, 40}}));
    EXPECT_EQ(f.seen.strokes[1], (pts{{5, 6}}));
    EXPECT_EQ(f.seen.strokes[2], (pts{{0, 200}})) << "held inside the box";
    // Asked again: the same answer (what the dictionary holds is known).
    EXPECT_EQ(get("/api/handwriting", {{"w", "300"}, {"h", "200"}, {"s", "[[1,2]]"}}).body, r.body);
    // At most webcandidates.
    f.offers.assign(webcandidates + 5, u8s(u8"山"));
    r = get("/api/handwriting", {{"w", "9"}, {"h", "9"}, {"s", "[[1,2]]"}});
    EXPECT_EQ(body(r).at("candidates").size(), webcandidates);

    std::string many = "[";
    for (size_t k = 0; k <= webinkstrokes; k++)
        many += (k ? ",[1,1]" : "[1,1]");
    many += "]";
    std::string longstroke = "[[1,1";
    for (size_t k = 0; k < webinkpoints; k++)
        longstroke += ",1,1";
    longstroke += "]]";
    struct badcase {
        const char *name;
        webparams params;
    };
    const std::vector<badcase> cases = {
        {"no strokes", {{"w", "300"}, {"h", "300"}}},
        {"no size", {{"s", "[[1,2]]"}}},
        {"size 0", {{"w", "0"}, {"h", "300"}, {"s", "[[1,2]]"}}},
        {"size too large", {{"w", "4097"}, {"h", "300"}, {"s", "[[1,2]]"}}},
        {"empty", {{"w", "300"}, {"h", "300"}, {"s", ""}}},
        {"no stroke", {{"w", "300"}, {"h", "300"}, {"s", "[]"}}},
        {"an empty stroke", {{"w", "300"}, {"h", "300"}, {"s", "[[]]"}}},
        {"half a point", {{"w", "300"}, {"h", "300"}, {"s", "[[1,2,3]]"}}},
        {"unclosed", {{"w", "300"}, {"h", "300"}, {"s", "[[1,2]"}}},
        {"not numbers", {{"w", "300"}, {"h", "300"}, {"s", "[[a,b]]"}}},
        {"a fraction", {{"w", "300"}, {"h", "300"}, {"s", "[[1.5,2]]"}}},
        {"a number too long", {{"w", "300"}, {"h", "300"}, {"s", "[[1234567,2]]"}}},
        {"after the end", {{"w", "300"}, {"h", "300"}, {"s", "[[1,2]]x"}}},
        {"too many strokes", {{"w", "300"}, {"h", "300"}, {"s", many}}},
        {"too many points", {{"w", "300"}, {"h", "300"}, {"s", longstroke}}},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        r = get("/api/handwriting", c.params);
        EXPECT_EQ(r.status, 400) << r.body;
        EXPECT_TRUE(body(r).contains("error"));
    }
}

// The search deinflects: the base's results after the term's own, each
// with its base and reasons.
TEST_F(webapi, searchdeinflects) {
    const json got = search({{"q", "marukatta"}});
    const json &r = got.at("result").at("results");
    ASSERT_EQ(r.size(), 1u) << got.dump();
    EXPECT_EQ(r[0].at("headword"), u8s(u8"まるい【丸い】"));
    EXPECT_EQ(r[0].at("deinflected"),
              json::parse(u8s(u8R"({"base":"まるい","reasons":["past"]})")));
    // A katakana term finds its reading's entries.
    EXPECT_EQ(search({{"q", u8s(u8"マル")}}).at("result").at("results").size(), 1u);
}

json scan(const webparams &p, int status = 200) {
    webreply r = get("/api/scan", p);
    EXPECT_EQ(r.status, status) << r.body;
    return body(r);
}

// A text's words: the program's --scan object, held to the limit, with the
// multimedia files of the entries shown; the checks of every search.
TEST_F(webapi, scanstext) {
    const std::string text = u8s(u8"ことばはまるかった。かぜ");
    json got = scan({{"q", text}});
    EXPECT_EQ(got.at("result"), program(text, {"--scan"}));
    const json &words = got.at("result").at("words");
    ASSERT_EQ(words.size(), 3u) << got.dump();
    EXPECT_EQ(words[1].at("base"), u8s(u8"まるい"));
    EXPECT_EQ(got.at("shown"), 3);
    EXPECT_EQ(got.at("more"), false);
    EXPECT_EQ(got.at("refused"), false);
    EXPECT_FALSE(got.at("files").empty()) << got.dump(); // かぜ's
    // The limit counts words; those held back are counted all the same.
    got = scan({{"q", text}, {"limit", "1"}});
    EXPECT_EQ(got.at("result").at("words").size(), 1u);
    EXPECT_EQ(got.at("result").at("count"), 3);
    EXPECT_EQ(got.at("shown"), 1);
    EXPECT_EQ(got.at("more"), true);
    EXPECT_TRUE(got.at("files").empty());
    // A text may be longer than a term; the usual refusals.
    const std::string longtext(webtermmax + 2, 'a');
    EXPECT_EQ(scan({{"q", longtext}}).at("result").at("count"), 0);
    struct badcase {
        const char *name;
        webparams params;
        int status;
    };
    const std::vector<badcase> cases = {
        {"no text", {}, 400},
        {"empty text", {{"q", ""}}, 400},
        {"text too long", {{"q", std::string(webtextmax + 1, 'a')}}, 414},
        {"NUL in the text", {{"q", std::string("a\0b", 3)}}, 400},
        {"limit 0", {{"q", text}, {"limit", "0"}}, 400},
        {"unknown index", {{"q", text}, {"i", "3.0"}}, 404},
    };
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(scan(c.params, c.status).contains("error"));
    }
}

// A pattern, as the program takes it.
TEST_F(webapi, pattern) {
    const json got = search({{"q", "koto?*"}, {"mode", "keys"}});
    EXPECT_EQ(got.at("result").at("match"), "pattern");
    EXPECT_EQ(got.at("result").at("key"), u8s(u8"こと?*"));
    EXPECT_EQ(got.at("result").at("results").size(), 3u) << got.dump();
    EXPECT_EQ(got.at("refused"), false);
}

// The page's 本文 mode: the full-text search, as the program's --text.
TEST_F(webapi, fulltext) {
    if (!fulltextbin()) GTEST_SKIP() << "the compiler under test builds no full-text index";
    EXPECT_EQ(body(get("/api/info")).at("features"), json::parse(R"(["deinflect","scan","text"])"));
    json got = search({{"q", u8s(u8"流れ")}, {"mode", "text"}});
    const json &r = got.at("result");
    EXPECT_EQ(r.at("search"), "text");
    EXPECT_EQ(r.at("match"), "text");
    EXPECT_FALSE(r.contains("index"));
    ASSERT_EQ(r.at("results").size(), 1u) << got.dump();
    EXPECT_EQ(r.at("results")[0].at("headword"), u8s(u8"かぜ【風】"));
    EXPECT_EQ(got.at("refused"), false);
    // The kanji dictionary's text; a term that begins with a digit is text too.
    got = search({{"q", u8s(u8"流れ")}, {"mode", "text"}, {"m", "2"}});
    ASSERT_EQ(got.at("result").at("results").size(), 1u);
    EXPECT_EQ(got.at("result").at("results")[0].at("menu"), "2");
    EXPECT_EQ(search({{"q", "3"}, {"mode", "text"}}).at("result").at("search"), "text");
    // A query the index cannot take: its message, not a refusal.
    got = search({{"q", "\"open"}, {"mode", "text"}});
    EXPECT_EQ(got.at("refused"), false);
    EXPECT_EQ(got.at("result").at("errors"),
              json::array({u8s(u8"kotomaru: 全文検索の検索語の引用符 (\") が閉じていません")}));
    // As the program answers.
    const runresult p = runkotomaru({"-d" + dict().dir, "--json", "--text", u8s(u8"流れ")},
                                    {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(search({{"q", u8s(u8"流れ")}, {"mode", "text"}}).at("result"),
              jsonlines(p.out).at(0));
}

TEST_F(webapi, nodictionary) {
    webclose();
    tempdir empty;
    settings.dicpath = std::vector<std::string>{empty.path()};
    EXPECT_EQ(webopen(), -1);
    EXPECT_EQ(get("/api/info").status, 503);
}

TEST_F(webapi, frontmatter) {
    json got = body(get("/api/text", {{"m", "3"}}));
    EXPECT_EQ(got.at("title"), u8s(u8"言丸の使い方"));
    std::vector<json> want = jsonlines(runkotomaru({"-d" + dict().dir, "--json", "-p", "-m3"}).out);
    EXPECT_EQ(got.at("pages"), json(want));
    EXPECT_EQ(get("/api/text", {{"m", "1"}}).status, 404);
    EXPECT_EQ(get("/api/text", {{"m", "6"}}).status, 404);
    EXPECT_EQ(get("/api/text").status, 404);
    // A search after a text finds the main text's files again.
    EXPECT_EQ(search({{"q", "kotoba"}}).at("result").at("results").size(), 1u);
}

TEST_F(webapi, radicals) {
    json got = body(get("/api/radicals"));
    std::vector<json> want = jsonlines(runkotomaru({"-d" + dict().dir, "--json", "-b"}).out);
    const json &list = got.at("radicals");
    ASSERT_EQ(list.size(), want.size());
    std::map<long, json> byno;
    for (size_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(list[i].at("label"), want[i].at("label"));
        EXPECT_EQ(list[i].at("number"), want[i].at("number"));
        byno[list[i].at("number")] = list[i];
    }
    // Strokes from the radical stroke index; a form of a radical (さんずい
    // of 水) with its radical's; none for a radical no kanji has.
    EXPECT_EQ(byno.at(49).at("strokes"), 3);  // やま
    EXPECT_EQ(byno.at(108).at("strokes"), 4); // さんずい, listed under 水
    EXPECT_EQ(byno.at(1).at("strokes"), 0);
    EXPECT_EQ(byno.at(49).at("searchable"), true);
    EXPECT_EQ(byno.at(67).at("searchable"), false); // a number the search refuses
    EXPECT_TRUE(got.at("messages").empty());
}

// The facts of the files the entries name, and the files themselves.
TEST_F(webapi, entryfiles) {
    json got = search({{"q", "maru"}});
    const json &files = got.at("files");
    const json &links = got.at("result").at("results")[0].at("links");
    ASSERT_EQ(links.size(), 2u);
    const json &fig = files.at(links[0].at("file").get<std::string>());
    EXPECT_EQ(fig.at("url"), "/media/1/maru.fif");
    EXPECT_EQ(fig.at("type"), "image/fif");
    EXPECT_EQ(fig.at("inpage"), false);
    EXPECT_EQ(fig.at("size"), 18);
    const json &mov = files.at(links[1].at("file").get<std::string>());
    EXPECT_EQ(mov.at("url"), "/media/2/kaze.mov");
    EXPECT_EQ(mov.at("type"), "video/quicktime");

    got = search({{"q", "kotomaru"}});
    const json &png = got.at("files").begin().value();
    EXPECT_EQ(png.at("type"), "image/png");
    EXPECT_EQ(png.at("inpage"), true);

    // The link out of the dictionary and the directory are named by the
    // program but not offered; the link within it is.
    got = search({{"q", "kaze"}});
    std::map<std::string, json> byname;
    for (const auto &[path, f] : got.at("files").items())
        byname[fs::path(path).filename().string()] = f;
    EXPECT_TRUE(byname.at("evil.fif").is_null());
    EXPECT_TRUE(byname.at("adir.fif").is_null());
    EXPECT_EQ(byname.at("alias.fif").at("type"), "image/png");
    EXPECT_FALSE(byname.count("gone.fif")); // not found: the program names it not
}

TEST_F(webapi, mediaserved) {
    webreply r = get("/media/1/ring.fif");
    ASSERT_EQ(r.status, 200);
    ASSERT_TRUE(r.file);
    EXPECT_EQ(r.size, pngbytes.size());
    EXPECT_EQ(r.type, "image/png");
    EXPECT_FALSE(r.download);
    std::string bytes(r.size, '\0');
    ASSERT_TRUE(r.file->readat(0, bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, pngbytes);
    r = get("/media/2/kaze.mov");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.type, "video/quicktime");
    EXPECT_TRUE(r.download);
    EXPECT_EQ(r.filename, "kaze.mov");
    EXPECT_EQ(get("/media/1/alias.fif").status, 200);
}

// Whatever a request names, only the files of the link tables inside the
// dictionary come back.
TEST_F(webapi, mediarefused) {
    struct refusedcase {
        const char *name;
        std::string path;
        int status;
    };
    const std::vector<refusedcase> cases = {
        {"parent directories", "/media/1/../../../secret.txt", 404},
        {"parent directories in the name", "/media/1/..%2F..%2Fsecret.txt", 404},
        {"absolute name", "/media/1//etc/passwd", 404},
        {"absolute name as the table", "/media//etc/passwd", 404},
        {"the table's directory itself", "/media/1/", 404},
        {"a dot name", "/media/1/..fif", 404},
        {"a file no table names", "/media/1/unnamed.fif", 404},
        {"a name of another table", "/media/2/ring.fif", 404},
        {"another extension", "/media/1/ring.mov", 404},
        {"no extension", "/media/1/ring", 404},
        {"table 0", "/media/0/ring.fif", 404},
        {"table 5", "/media/5/ring.fif", 404},
        {"table 11", "/media/11/ring.fif", 404},
        {"a named file that is gone", "/media/1/gone.fif", 404},
        {"a symbolic link out of the dictionary", "/media/1/evil.fif", 403},
        {"a directory", "/media/1/adir.fif", 403},
        {"no table", "/media/ring.fif", 404},
    };
    for (const refusedcase &c : cases) {
        SCOPED_TRACE(c.name);
        webreply r = get(c.path);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_FALSE(r.file);
    }
    // A dictionary directory that is itself a symbolic link is the
    // dictionary: its files stay inside it.
    webclose();
    tempdir t;
    fs::create_symlink(dict().dir, t.path() + "/link");
    settings.dicpath = std::vector<std::string>{t.path() + "/link"};
    ASSERT_EQ(webopen(), 0);
    EXPECT_EQ(get("/media/1/ring.fif").status, 200);
    EXPECT_EQ(get("/media/1/evil.fif").status, 403);
}

// A file swapped for a link out of the dictionary, back and forth, while it
// is asked for: each answer is the file as it is inside the dictionary, or
// a refusal, never what the link leads to.
TEST_F(webapi, mediaswappedforalink) {
    const std::string fr = dict().dir + "/multim/fractal/";
    const std::string secret = fs::path(dict().dir).parent_path().string() + "/secret.txt";
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        std::error_code ec;
        while (!stop) {
            fs::create_symlink(secret, fr + "race.lnk", ec);
            fs::rename(fr + "race.lnk", fr + "ring.fif", ec);
            savefile((fr + "race.new").c_str(), pngbytes);
            fs::rename(fr + "race.new", fr + "ring.fif", ec);
        }
    });
    int served = 0, outside = 0;
    for (int n = 0; n < 20000; n++) {
        webreply r = get("/media/1/ring.fif");
        if (r.status != 200) continue;
        served++;
        std::string bytes(r.size, '\0');
        if (!r.file->readat(0, bytes.data(), bytes.size()) || bytes != pngbytes) outside++;
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(outside, 0);
    EXPECT_GT(served, 0);
    EXPECT_EQ(get("/media/1/ring.fif").status, 200);
}

TEST(webmedia, pictypes) {
    struct typecase {
        std::string head;
        const char *type; // null: not one the page shows
    };
    const std::vector<typecase> cases = {
        {h("89504E470D0A1A0A 0000"), "image/png"},
        {h("FFD8FFE0 0010"), "image/jpeg"},
        {"GIF89a....", "image/gif"},
        {"GIF87a....", "image/gif"},
        {h("52494646 10000000 57454250 56503820"), "image/webp"}, // RIFF....WEBPVP8
        {"BM" + std::string(14, '\0'), "image/bmp"},
        {h("89504E47"), nullptr},                            // cut short
        {h("52494646 10000000 57415645 666D7420"), nullptr}, // RIFF....WAVEfmt
        {"placeholder figure", nullptr},
        {"<svg xmlns=", nullptr}, // may hold scripts: never shown
        {"", nullptr},
    };
    for (const typecase &c : cases) {
        SCOPED_TRACE(hexof(c.head));
        auto t = pictype(c.head);
        if (c.type)
            EXPECT_EQ(t.value_or("none"), c.type);
        else
            EXPECT_FALSE(t.has_value());
    }
}

TEST(webhost, loopbacknamesonly) {
    struct hostcase {
        const char *host;
        int port;
        bool ok;
    };
    const std::vector<hostcase> cases = {
        {"127.0.0.1:8930", 8930, true},
        {"localhost:8930", 8930, true},
        {"LocalHost:8930", 8930, true},
        {"[::1]:8930", 8930, true},
        {"127.0.0.1:8931", 8930, false},
        {"127.0.0.1", 8930, false},
        {"evil.example:8930", 8930, false},
        {"localhost.evil.example:8930", 8930, false},
        {"", 8930, false},
        {"127.0.0.1", 80, true},
        {"127.0.0.1:80", 80, true},
        {"evil.example", 80, false},
    };
    for (const hostcase &c : cases)
        EXPECT_EQ(webhostok(c.host, c.port), c.ok) << c.host << " port " << c.port;
}

// Threads at once get exactly the answers one thread gets, whatever mix of
// searches, menus, texts and files they ask for; every search and text
// had a session of its own.
TEST_F(webapi, threadsgetwhatonegets) {
    const std::vector<std::pair<std::string, webparams>> asks = {
        {"/api/search", {{"q", "koto*"}, {"mode", "headwords"}}},
        {"/api/search", {{"q", "maru"}}},
        {"/api/search", {{"q", "*maru"}}},
        {"/api/search", {{"q", "1.0"}}},
        {"/api/search", {{"q", "/3/yama"}, {"m", "2"}}},
        {"/api/search", {{"q", "kawa"}, {"m", "2"}}},
        {"/api/search", {{"q", "koto*"}, {"mode", "keys"}}},
        {"/api/search", {{"q", "x*"}}},
        {"/api/search", {{"q", "marukatta"}}},
        {"/api/scan", {{"q", u8s(u8"ことばはまるかった")}}},
        {"/api/text", {{"m", "3"}}},
        {"/api/radicals", {}},
        {"/media/1/ring.fif", {}},
    };
    std::vector<std::string> want;
    for (const auto &[path, p] : asks) {
        webreply r = get(path, p);
        want.push_back(std::to_string(r.status) + r.body + std::to_string(r.size));
    }
    const weblockstats before = weblockstatsnow();
    constexpr int threads = 8, rounds = 40;
    std::vector<int> wrong(threads, 0);
    std::atomic<uint64_t> searches{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++)
        ts.emplace_back([&, t] {
            for (int n = 0; n < rounds; n++) {
                const size_t k = static_cast<size_t>(n * 7 + t) % asks.size();
                if (asks[k].first != "/api/radicals" && !asks[k].first.starts_with("/media"))
                    searches++;
                webreply r = get(asks[k].first, asks[k].second);
                if (std::to_string(r.status) + r.body + std::to_string(r.size) != want[k])
                    wrong[static_cast<size_t>(t)]++;
            }
        });
    for (std::thread &t : ts)
        t.join();
    for (int t = 0; t < threads; t++)
        EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
    const weblockstats after = weblockstatsnow();
    EXPECT_EQ(after.requests - before.requests, searches.load());
    EXPECT_GT(after.heldns, before.heldns);
    json lock = body(get("/api/lock"));
    EXPECT_EQ(lock.at("requests"), after.requests);
}
