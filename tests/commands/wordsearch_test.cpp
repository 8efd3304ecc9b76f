// Word search end to end: each match kind, the key and headword lists, the
// -v heading and count, the failure rows, and the output codes; and the
// written forms looked up in the spelling index.
#include <gtest/gtest.h>

#include <map>

#include "support/dictfixture.h"
#include "support/jsonutil.h"
#include "support/testutil.h"

namespace {

// The main dictionary of these tests. Index pages hold 4 keys, so the keys
// beginning with あい straddle two leaf pages.
fixdict maindict() {
    fixdict d;
    // The tests name entries by their position here, counted from 0 across the pages: 1 and 7 are
    // the two entries under あい, 8 and 9 the ones with a kanji page. An entry put in the middle
    // shifts the numbers that follow it, and with them the expected texts.
    d.pages = {
        {
            {"あ", {"あ"}, "あ\n五十音の第一\n"},
            {"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"},
            {"あいかぎ", {"あいかぎ"}, "あいかぎ【合鍵】\n"},
        },
        {
            {"あいさつ", {"あいさつ"}, "あいさつ【挨拶】\n"},
            {"あいて", {"あいて"}, "あいて【相手】\n"},
            {"あお", {"あお"}, "あお【青】\n"},
            {"かぎ", {"かぎ"}, "かぎ【鍵】\n"},
            {"あい", {"あい"}, "あい【藍】\n"},
        },
        {
            // kanji page 1: shown from page 1, offset 0 of the open text
            {"ぺーじ", {"かんじ"}, "ぺーじ\n", 1},
            // kanji page 9: no such page
            {"ぬけ", {"ぬけ"}, "ぬけ\n", 9},
        },
    };
    // Record 99 does not exist.
    d.rawkeys["かきくけこ"] = {1, 99, 3};
    return d;
}

struct dict {
    // Declared before b because members are initialised in this order and writedict needs the
    // directory to exist. The files stay as long as the dict does.
    tempdir t;
    fixbuilt b;
    explicit dict(const fixdict &d = maindict()) : b(writedict(t, d)) {}
    std::string opt() const { return "-d" + t.path(); }
    // The entry i as the full display prints it (no link marks here).
    std::string shown(int i) const { return b.texts[i] + "\n"; }
    // Builds the line that -l prints: the headword padded with blanks to 42 bytes, a tab, and the
    // position. あい takes 4 bytes in Shift-JIS, so 38 blanks follow it.
    std::string headline(int i) const {
        std::string s = b.heads[i];
        s.resize(42, ' ');
        return s + "\t" + fixposstr(b.pos[i]) + "\n";
    }
};

std::string run(std::vector<std::string> args) {
    return runok(args);
}

// Builds the heading that -v prints, with the blank line after it. tail goes straight behind the
// search word and brings its own comma, as in ", 処理=見出し一覧"; index is the name of the index row as
// displayed.
std::string heading(const std::string &kind, const std::string &key, const std::string &tail = "",
                    const std::string &index = "まるごと") {
    return "《データ=言丸本文, インデックス=" + index + ", 条件=" + kind + ", 検索語=" + key +
           tail + "》\n\n";
}

TEST(wordsearch, matchkinds) {
    dict d;
    // Prefix results come in key order and, within one key, in list order, hence 1, 7, 2, 3, 4 for
    // ai*. Suffix results follow the order of the reversed keys: ぎか comes before ぎかいあ, so かぎ is
    // shown before あいかぎ. The kanji row finds entry 8 but shows entry 0, since the kanji page field
    // sends the display to the start of page 1.
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"exact: both entries of the key, in list order", {"ai"}, d.shown(1) + d.shown(7)},
        {"exact typed in kana", {"あいて"}, d.shown(4)},
        {"prefix across two leaf pages",
         {"ai*"},
         d.shown(1) + d.shown(7) + d.shown(2) + d.shown(3) + d.shown(4)},
        {"full-width asterisk", {"aite＊"}, d.shown(4)},
        {"suffix through the reversed index", {"*kagi"}, d.shown(6) + d.shown(2)},
        {"no match prints nothing", {"umi"}, ""},
        {"no prefix match", {"umi*"}, ""},
        {"a key that is only a prefix is not found exactly", {"aisa"}, ""},
        {"kanji page field: page 1, offset 0", {"kanji"}, d.shown(0)},
        {"terms one after another", {"ao", "kagi"}, d.shown(5) + d.shown(6)},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

TEST(wordsearch, reducedmodes) {
    dict d;
    // Both entries have the headword あい, so these two lines differ only in the position.
    const std::string l1 = d.headline(1), l7 = d.headline(7);
    // Lists end with an empty line, but a search without a match prints nothing unless -v adds its
    // heading and count. For the kanji page row, substr(0, 43) keeps the 42 padded bytes and the
    // tab, and the position 1.0 replaces the entry's own. The count under -v is of keys with -x
    // and of entries otherwise: ai gives 1 and 2.
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"-x exact: the key and its count", {"-x", "ai"}, "あい (2)\n\n"},
        {"-x prefix: every key in key order",
         {"-x", "ai*"},
         "あい (2)\nあいかぎ (1)\nあいさつ (1)\nあいて (1)\n\n"},
        {"-r with terms is -x",
         {"-r", "ai*"},
         "あい (2)\nあいかぎ (1)\nあいさつ (1)\nあいて (1)\n\n"},
        {"-x suffix: keys as stored, reversed", {"-x", "*kagi"}, "ぎか (1)\nぎかいあ (1)\n\n"},
        {"-x no match: not even the empty line", {"-x", "umi"}, ""},
        {"-l exact", {"-l", "ai"}, l1 + l7 + "\n"},
        {"-l prefix", {"-l", "aisatsu*"}, d.headline(3) + "\n"},
        {"-l kanji page: position page.0",
         {"-l", "kanji"},
         d.headline(8).substr(0, 43) + "1.0\n\n"},
        {"-l no match", {"-l", "umi"}, ""},
        {"-v exact",
         {"-v", "ai"},
         heading("完全一致", "あい") + d.shown(1) + d.shown(7) + countline(2)},
        {"-v no match: heading and count 0",
         {"-v", "umi*"},
         heading("前方一致", "うみ") + countline(0)},
        {"-v -x suffix: the search word reversed",
         {"-v", "-x", "*kagi"},
         heading("後方一致", "ぎか", ", 処理=検索キー一覧") + "検索キー (候補数)\n" +
             "ぎか (1)\nぎかいあ (1)\n\n" + countline(2)},
        {"-v -x counts keys, not entries",
         {"-v", "-x", "ai"},
         heading("完全一致", "あい", ", 処理=検索キー一覧") + "検索キー (候補数)\n" +
             "あい (2)\n\n" + countline(1)},
        {"-v -l",
         {"-v", "-l", "ai"},
         heading("完全一致", "あい", ", 処理=見出し一覧") + std::string("見出し") +
             std::string(36, ' ') + "\tページ位置\n" + l1 + l7 + "\n" + countline(2)},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args{d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

TEST(wordsearch, unreadablerecords) {
    dict d;
    // The list of this key is {1, 99, 3}, with records numbered from 1: entry 0, a record that
    // does not exist, and entry 2. The message takes the place of the second one and names the
    // key, not the record number.
    const std::string lst = "LST: \"かきくけこ\"が見つかりません\n";
    // Exact: the rest of the list is skipped; prefix: the next element follows.
    EXPECT_EQ(run({d.opt(), "kakikukeko"}), d.shown(0) + lst);
    // The trailing asterisk alone makes the difference: entry 2, which the exact search gave up,
    // is shown after the message.
    EXPECT_EQ(run({d.opt(), "kakikukeko*"}), d.shown(0) + lst + d.shown(2));
    // The count still grows by the whole list.
    EXPECT_EQ(run({d.opt(), "-v", "kakikukeko"}),
              heading("完全一致", "かきくけこ") + d.shown(0) + lst + countline(3));
    // The headword list reports the bad record in its place and goes on in the same way, with its
    // closing empty line still printed.
    EXPECT_EQ(run({d.opt(), "-l", "kakikukeko*"}), d.headline(0) + lst + d.headline(2) + "\n");
    // Text that cannot be read names the headword; the count includes it.
    EXPECT_EQ(run({d.opt(), "-v", "nuke"}),
              heading("完全一致", "ぬけ") + "DAT: \"ぬけ\"が見つかりません\n" + countline(1));
}

TEST(wordsearch, missingfiles) {
    {
        // Each block builds its own dictionary, because a missing file has to be settled before
        // writedict runs in the constructor of dict.
        fixdict f = maindict();
        f.writedat = false;
        dict d(f);
        // Without the text file nothing is shown; -l and -x do not need it.
        EXPECT_EQ(run({d.opt(), "ai", "ao"}),
                  "kotomaru: DATファイルがありません\nkotomaru: DATファイルがありません\n");
        EXPECT_EQ(run({d.opt(), "-l", "ao"}), d.headline(5) + "\n");
    }
    {
        fixdict f = maindict();
        f.writelst = false;
        f.writedat = false;
        dict d(f);
        EXPECT_EQ(run({d.opt(), "-l", "ao"}), "kotomaru: LSTファイルがありません\n");
        // The key list takes its counts from the index itself, so it works with neither the
        // headword list nor the text.
        EXPECT_EQ(run({d.opt(), "-x", "ao"}), "あお (1)\n\n");
    }
    {
        fixdict f = maindict();
        // Without a reversed index the suffix term gets a message, and the exact term after it is
        // still answered from the forward index.
        f.revidxname.clear();
        dict d(f);
        EXPECT_EQ(run({d.opt(), "*kagi", "ao"}),
                  "kotomaru: 後方一致検索インデックスがありません\n" + d.shown(5));
    }
    {
        // A row without suffix index: the message, and the next term is searched.
        fixdict f = maindict();
        // These names belong to the row chosen with -i2.0. The default row then finds no index
        // file, which the last check of this block relies on.
        f.idxname = "db200000.idx";
        f.lstname = f.revlstname = "d200000.lst";
        f.revidxname.clear();
        dict d(f);
        EXPECT_EQ(run({d.opt(), "-i2.0", "*kagi", "ao"}),
                  "kotomaru: 後方一致検索インデックスがありません\n" + d.shown(5));
        EXPECT_EQ(run({d.opt(), "-v", "-i2.0", "ao"}),
                  heading("完全一致", "あお", "", "小百科/文学") + d.shown(5) + countline(1));
        EXPECT_EQ(run({d.opt(), "ao"}), "kotomaru: インデックスファイルがありません\n");
    }
}

TEST(wordsearch, badterms) {
    dict d;
    // A lone asterisk counts as both a leading and a trailing one, which is refused. The term
    // before it has already been answered, so its entry comes first in the output, then the
    // message, then the usage text.
    runresult r = runkotomaru({d.opt(), "ao", "*"});
    EXPECT_EQ(r.status, 1);
    const std::string both = "kotomaru: 前方一致と後方一致を同時に指定することはできません\n\n";
    EXPECT_EQ(r.out.substr(0, d.shown(5).size() + both.size()), d.shown(5) + both);
    EXPECT_NE(r.out.find("使用法: kotomaru"), std::string::npos);
    // A term that converts to nothing: the usage text without a message.
    r = runkotomaru({d.opt(), "!!"});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the very start, so this also proves that no message
    // precedes the usage text.
    EXPECT_EQ(r.out.rfind("霧笛館言丸CD-ROM検索ユーティリティー", 0), 0u) << r.out;
}

TEST(wordsearch, longheadwordandentry) {
    // A headword filling its 42 bytes has no NUL: exactly those bytes are
    // printed. An entry longer than 4096 bytes is shown whole.
    const std::string head42 = "あいうえおかきくけこさしすせそたちつてとな";
    // 21 kana of two bytes each. The test rests on the literals being Shift-JIS; in another
    // encoding the headword would no longer fill its field exactly.
    ASSERT_EQ(head42.size(), 42u);
    std::string longtext;
    // 2600 kana make 5200 bytes, and the newline one more, well past 4096.
    for (int i = 0; i < 2600; i++)
        longtext += "あ";
    longtext += "\n";
    fixdict f;
    f.pages = {{{head42, {"あいう"}, "短い\n"}, {"長", {"ながい"}, longtext}}};
    dict d(f);
    EXPECT_EQ(run({d.opt(), "-l", "aiu"}), head42 + "\t1.0\n\n");
    std::string out = run({d.opt(), "nagai"});
    // The size is compared first, so that a shortened text shows up as two numbers before the long
    // strings are printed. The extra byte is the newline that follows an entry.
    EXPECT_EQ(out.size(), longtext.size() + 1);
    EXPECT_EQ(out, longtext + "\n");
}

TEST(wordsearch, outputcodes) {
    fixdict f;
    f.pages = {{{"あい", {"あい"}, "あい\n愛\n"}}};
    dict d(f);
    // The term is typed in the output code too.
    const std::string jisterm = h("1B2442 2422 2424 1B2842"), eucterm = h("A4A2 A4A4");
    // In JIS the escape back to ASCII comes before each newline, so each line opens its own kanji
    // sequence. The same character 愛 is 3026 in JIS, B0A6 in EUC (both bytes with the high bit
    // set) and 88A4 in Shift-JIS.
    EXPECT_EQ(hexof(run({d.opt(), "-cj", jisterm})),
              hexof(h("1B2442 2422 2424 1B2842 0A 1B2442 3026 1B2842 0A 0A")));
    EXPECT_EQ(hexof(run({d.opt(), "-ce", eucterm})), hexof(h("A4A2 A4A4 0A B0A6 0A 0A")));
    EXPECT_EQ(hexof(run({d.opt(), "-cs", "ai"})), hexof(h("82A0 82A2 0A 88A4 0A 0A")));
    // Padding counts the internal Shift-JIS bytes.
    EXPECT_EQ(hexof(run({d.opt(), "-ce", "-l", "ai"})),
              hexof(h("A4A2 A4A4") + std::string(38, ' ') + "\t1.0\n\n"));
    // The count is ASCII, so it has to follow the escape that ends the kanji sequence.
    EXPECT_EQ(hexof(run({d.opt(), "-cj", "-x", "ai"})),
              hexof(h("1B2442 2422 2424 1B2842") + " (1)\n\n"));
}

// ---------------------------------------------------------------- spelling

// Ten kanji: a key field of 20 bytes holds them, and no more.
const std::string ten = "一二三四五六七八九十";

// A dictionary with a spelling index (written by the fixture from the
// records' headwords and texts). Records 10 and 11 have headwords cut in
// the list; their forms are in the first lines of their texts.
fixdict spelldict() {
    const std::string cut = "あいうえおかきくけこさしすせそたちつ【"; // 38 bytes, unclosed
    fixdict d;
    d.spelling = true;
    // Positions again count from 0 across the pages. Entries 7, 8 and 11 have forms that begin
    // with the same ten kanji and so share one 20-byte key. The headwords of 7 and 8 fit the list
    // whole, while that of 11 is cut before its form begins, so only the text can tell what it is.
    d.pages = {
        {
            {"たべる【食べる】", {"たべる"}, "たべる【食べる】\n口に入れる\n"},
            {"たべもの【食べ物】", {"たべもの"}, "たべもの【食べ物】\n"},
            {"しょく【食】", {"しょく"}, "しょく【食】\n"},
            {"おちゃ【お茶】", {"おちゃ"}, "おちゃ【お茶】\n"},
            {"とりあつかい【取り扱い】", {"とりあつかい"}, "とりあつかい【取り扱い】\n"},
            {"まるい【丸い・円い】", {"まるい"}, "まるい【丸い・円い】\n"},
        },
        {
            {"あう【会う・会合】", {"あう"}, "あう【会う・会合】\n"},
            {"ながい【" + ten + "百】", {"ながい"}, "ながい【" + ten + "百】\n"},
            {"ながいの【" + ten + "千】", {"ながいの"}, "ながいの【" + ten + "千】\n"},
            {"ＣＤ", {"しーでぃー"}, "ＣＤ\n"},
            {cut, {"あいうえおか"}, cut + "書記】\n二行目【偽】\n"},
            {cut, {"あいうえおき"}, cut + ten + "万】\n"},
        },
    };
    return d;
}

TEST(wordsearch, spelling) {
    dict d(spelldict());
    // Kana sort before kanji in Shift-JIS, which puts 食べる ahead of 食べ物. A term longer than 20
    // bytes finds the shared key first and is then checked against the whole forms: ten + "百"
    // leaves entry 7 out of three, and ten by itself leaves none. An entry reached through two
    // keys of one prefix is shown once, but separate terms do not affect each other, so entry 1
    // appears twice in the last row.
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"exact", {"食べる"}, d.shown(0)},
        {"prefix, in key order", {"食べ*"}, d.shown(0) + d.shown(1)},
        {"a key that is a prefix of others comes first",
         {"食*"},
         d.shown(2) + d.shown(0) + d.shown(1)},
        {"kana and kanji", {"お茶"}, d.shown(3)},
        {"okurigana inside", {"取り扱い"}, d.shown(4)},
        {"the first of two forms", {"丸い"}, d.shown(5)},
        {"the second", {"円い"}, d.shown(5)},
        {"the brackets' whole text", {"丸い・円い"}, d.shown(5)},
        {"two forms under one prefix: the entry once", {"会*"}, d.shown(6)},
        {"a headword without brackets", {"ＣＤ"}, d.shown(9)},
        {"a headword cut in the list: the form from the text", {"書記"}, d.shown(10)},
        {"the first line only", {"偽"}, ""},
        {"longer than the key: only the entry of the whole form", {ten + "百"}, d.shown(7)},
        {"the other", {ten + "千"}, d.shown(8)},
        {"checked against the text where the headword was cut", {ten + "万"}, d.shown(11)},
        {"as long as the key field but no whole form", {ten}, ""},
        {"a prefix as long as the key: every form that begins with it",
         {ten + "*"},
         d.shown(7) + d.shown(8) + d.shown(11)},
        {"a longer prefix", {ten + "千*"}, d.shown(8)},
        {"romanised input in a written form", {"食beru"}, d.shown(0)},
        {"a kanji typed as a code escape", {".j3F29beru"}, d.shown(0)},
        {"the full-width asterisk", {"食べ＊"}, d.shown(0) + d.shown(1)},
        {"not filed", {"飲む"}, ""},
        {"kana: the reading index", {"たべる"}, d.shown(0)},
        {"a leading asterisk: a reading, as before", {"*食べる"}, ""},
        {"capitals typed in ASCII: a reading, as before", {"CD"}, ""},
        {"terms of both kinds in one run",
         {"taberu", "食べ物", "tabemono"},
         d.shown(0) + d.shown(1) + d.shown(1)},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = {d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

TEST(wordsearch, spellinglists) {
    dict d(spelldict());
    // The key is printed as filed, cut to 20 bytes, but its count is taken after the check of the
    // whole form: 1 for ten + "百", against 3 for the prefix ten + "*".
    const std::string k10 = ten + " (1)\n";
    // 見出し takes 6 bytes, and 36 blanks bring the column to the 42 bytes of a headword.
    const std::string cols = "見出し" + std::string(36, ' ') + "\tページ位置\n";
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::string want;
    } rows[] = {
        {"keys", {"-x", "食*"}, "食 (1)\n食べる (1)\n食べ物 (1)\n\n"},
        {"keys with -r", {"-r", "食べ*"}, "食べる (1)\n食べ物 (1)\n\n"},
        {"a long key: the key as filed, with the entries of the whole form",
         {"-x", ten + "百"},
         k10 + "\n"},
        {"a long prefix", {"-x", ten + "*"}, ten + " (3)\n\n"},
        {"no whole form: no key line", {"-x", ten}, ""},
        {"headwords", {"-l", "食べ*"}, d.headline(0) + d.headline(1) + "\n"},
        {"headwords of a long form, checked in the text",
         {"-l", ten + "万"},
         d.headline(11) + "\n"},
        {"verbose: the spelling index named",
         {"-v", "食べる"},
         heading("完全一致", "食べる", "", "表記") + d.shown(0) + countline(1)},
        {"verbose prefix keys",
         {"-v", "-x", "食べ*"},
         heading("前方一致", "食べ", ", 処理=検索キー一覧", "表記") + "検索キー (候補数)\n" +
             "食べる (1)\n食べ物 (1)\n\n" + countline(2)},
        {"verbose: what was filtered out is not counted",
         {"-v", ten},
         heading("完全一致", ten, "", "表記") + countline(0)},
        {"verbose, once for a record under two keys",
         {"-v", "-l", "会*"},
         heading("前方一致", "会", ", 処理=見出し一覧", "表記") + cols + d.headline(6) + "\n" +
             countline(1)},
        {"a leading asterisk: the suffix index, as before",
         {"-v", "*食べる"},
         heading("後方一致", "るべ食") + countline(0)},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = {d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        EXPECT_EQ(run(args), r.want) << r.name;
    }
}

// Another index row has no spelling index: a written form is a key of that
// row's own index, as before.
TEST(wordsearch, spellingwholedictionaryonly) {
    // The fixture keeps its spelling setting; only the names of the index and the list move to the
    // row of -i7. An empty answer therefore comes from the choice of row.
    fixdict f = spelldict();
    f.idxname = "db700000.idx";
    f.lstname = "d700000.lst";
    f.revidxname = "";
    dict d(f);
    EXPECT_EQ(run({d.opt(), "-i7", "食べる"}), "") << "no key 食べる in the katakana index";
    EXPECT_EQ(run({d.opt(), "-i7", "-v", "食べる"}),
              heading("完全一致", "食べる", "", "カタカナ") + countline(0));
}

// Without the spelling index a written form is looked up as it always was.
TEST(wordsearch, spellingabsent) {
    fixdict f = spelldict();
    f.spelling = false;
    // Added at the end of the first page, after six entries, so it becomes number 6 and the
    // entries of the second page move up by one.
    f.pages[0].push_back({"食べる", {"食べる"}, "食べる\n漢字の鍵\n"});
    dict d(f);
    EXPECT_EQ(run({d.opt(), "食べる"}), d.shown(6)) << "the reading index's key";
    EXPECT_EQ(run({d.opt(), "-v", "お茶"}), heading("完全一致", "お茶") + countline(0));
    // Only the key added above begins with 食べ in the reading index, so 食べ物 is not listed, and the
    // heading names the default index.
    EXPECT_EQ(run({d.opt(), "-v", "-x", "食べ*"}),
              heading("前方一致", "食べ", ", 処理=検索キー一覧") + "検索キー (候補数)\n" +
                  "食べる (1)\n\n" + countline(1));
}

TEST(wordsearch, spellingjson) {
    dict d(spelldict());
    // One case for each kind of output (entries, headwords, keys), and one for a form longer than
    // the key field. The JSON of each is checked against the plain output of the same arguments.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"食べ*"}, {"-l", "食べ*"}, {"-x", ten + "*"}, {ten + "百"}}) {
        // Terms typed in UTF-8, as JSON and -cu take them.
        std::vector<std::string> typed;
        // The options are converted along with the terms; being ASCII, they come out unchanged.
        for (const std::string &a : args)
            typed.push_back(cp932toutf8(a));
        std::vector<std::string> a = {d.opt(), "--json"};
        a.insert(a.end(), typed.begin(), typed.end());
        const std::vector<json> objs = jsonlines(runok(a));
        ASSERT_EQ(objs.size(), 1u) << args.back();
        const json &o = objs[0];
        EXPECT_EQ(o.value("spelling", false), true) << args.back();
        EXPECT_EQ(o.value("index", ""), "1");
        // The term is the last argument. Testing its last byte is enough, because the second byte
        // of a Shift-JIS character is 40 hex or above and cannot be an asterisk. The cut to 20
        // bytes has to come before the conversion, since the key field is measured in Shift-JIS:
        // ten + "百" has 22 bytes and is reduced to ten.
        std::string key = args.back();
        if (key.back() == '*') key.pop_back();
        EXPECT_EQ(o.value("key", ""), cp932toutf8(key.substr(0, 20))) << "cut to the key field";
        std::vector<std::string> p = {d.opt(), "-cu"};
        p.insert(p.end(), typed.begin(), typed.end());
        const std::string printed = runok(p);
        // The results differ in shape by mode, so each has its own helper to turn them back into
        // the printed form. The key list needs one more newline for the empty line that closes it.
        if (args[0] == "-l")
            EXPECT_EQ(jsonheads(o["results"]), printedheads(printed));
        else if (args[0] == "-x")
            EXPECT_EQ(printedkeys(o["results"]) + "\n", printed);
        else
            EXPECT_EQ(printedentries(o["results"]), printed) << args.back();
    }
    const std::vector<json> kana = jsonlines(runok({d.opt(), "--json", "taberu"}));
    ASSERT_EQ(kana.size(), 1u);
    EXPECT_FALSE(kana[0].contains("spelling")) << "a reading's object is as it was";
}

// Terms from standard input, written forms and readings by turns in one
// process, each as on the command line.
TEST(wordsearch, spellingstdin) {
    dict d(spelldict());
    const std::vector<std::string> terms = {"食べる", "taberu",   ten + "百", "お茶",
                                            "食べ*",  "tabemono", "書記"};
    // The expected output is put together from separate runs with one term each. Anything carried
    // over from one term to the next in the single process would break the equality, and the -v
    // headings also show which index each term went to.
    std::string input, want;
    for (const std::string &t : terms) {
        input += t + "\n";
        want += run({d.opt(), "-v", t});
    }
    // The argument "-" makes the program take its terms from standard input, one to a line.
    runresult r = runkotomaruin({d.opt(), "-v", "-"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
}

} // namespace

// --common-first: among the entries filed under one key, those whose text
// has the common mark as a line of its own come first, each group in index
// order; keys keep their order, and so does everything without the option.
TEST(wordsearch, commonfirst) {
    fixdict f;
    f.pages = {{
        {"かき【牡蠣】", {"かき"}, "かき【牡蠣】\n貝\n"},
        {"かき【柿】", {"かき"}, "かき【柿】\n果物\n〔常用〕\n"},
        {"かきね【垣根】", {"かきね"}, "かきね【垣根】\n〔常用〕\n"},
        {"かき【夏期】", {"かき"}, "かき【夏期】\n夏\n〔常用〕\n"},
        // the mark inside a line is no mark
        {"かき【花器】", {"かき"}, "かき【花器】\n花を生ける〔常用〕\n"},
        {"かぎ【鍵】", {"かぎ"}, "かぎ【鍵】\n"},
    }};
    dict d(f);
    auto shown = [&](std::initializer_list<int> is) {
        std::string s;
        for (int i : is)
            s += d.shown(i);
        return s;
    };
    auto heads = [&](std::initializer_list<int> is) {
        std::string s;
        for (int i : is)
            s += d.headline(i);
        return s + "\n";
    };
    struct row {
        const char *name;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string want;
    } rows[] = {
        {"index order without the option", {"kaki"}, {}, shown({0, 1, 3, 4})},
        {"exact", {"--common-first", "kaki"}, {}, shown({1, 3, 0, 4})},
        {"headwords", {"--common-first", "-l", "kaki"}, {}, heads({1, 3, 0, 4})},
        {"prefix: each key's entries, keys in order",
         {"--common-first", "kaki*"},
         {},
         shown({1, 3, 0, 4, 2})},
        {"keys are as they were",
         {"--common-first", "-x", "kaki*"},
         {},
         run({d.opt(), "-x", "kaki*"})},
        {"in KOTOMARU", {"kaki"}, {{"KOTOMARU", "--common-first"}}, shown({1, 3, 0, 4})},
        {"no common word under the key", {"--common-first", "kagi"}, {}, shown({5})},
    };
    for (const row &r : rows) {
        std::vector<std::string> args = {d.opt()};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const runresult got = runkotomaru(args, r.env);
        EXPECT_EQ(got.out, r.want) << r.name;
        EXPECT_EQ(got.status, 0) << r.name;
    }
}
