// Multimedia reference lines end to end: every mark kind, type 20003, the
// 8-byte base name, records past the table's end, missing tables and INF.
#include <gtest/gtest.h>

#include "files/dhlinkwrite.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {

fixdict linkdict() {
    fixdict d;
    d.pages = {
        {
            {"なし", {"なし"}, "なし\n"},
            {"どうが", {"どうが"}, "どうが{DB:3}\n"},
            {"おんせい", {"おんせい"}, "{DC:1}音声\n"},
            {"ずはん", {"ずはん"}, "{DA:1}図\n{DA:2:20003}使用\n{DF:3:20003}色\n"},
            {"はちもじ", {"はちもじ"}, "{DA:2}\n"},
            // DE names no file; F7 D9 is no mark; record 9 is past the end
            {"かきじゅん", {"かきじゅん"}, "{DD:1}{DE:1}{D9:1}{DB:9}{DB:3}\n"},
            // 88 F7 is one character: the F7 is no mark, whatever the INF says
            {"ぺあ", {"ぺあ"}, "{=88}{DA:1}{=40}\n"},
            // After two pairs whose second byte is F7 a mark starts a
            // character; after a pair and a lead it is a second byte.
            {"ぐうすう", {"ぐうすう"}, "{=88F788F7}{DA:1}{=889F88}{DB:3}{=40}\n"},
            {"みつからない", {"みつからない"}, "{DB:2}\n"},
            {"きろくなし", {"きろくなし"}, "{DB}\n"},
        },
        {
            {"まえ", {"まえ"}, "まえ\n"},
            {"にぺーじ", {"にぺーじ"}, "にぺーじ{DB:3}\n"},
        },
    };
    d.tables = {
        {1, {"FIG1", "ABCDEFGH", "COLOR1"}},
        {2, {"MOV1", "MOV2", "ABCD"}},
        {3, {"KNJ1"}},
        {4, {"USE1", "USE2"}},
    };
    d.media = {"multim/fractal/FIG1.fif", "multim/fractal/ABCDEFGH.fif",
               "multim/fractal/COLOR1.fif", "multim/movie/ABCD.mov", "multim/movie/MOV1.mov",
               "multim/knj/KNJ1.mov", "multim/use/USE2.fif",
               // what a wrong choice of table or directory would find
               "multim/use/FIG1.fif", "multim/fractal/USE2.fif", "multim/movie/KNJ1.mov"};
    return d;
}

struct linkfix {
    tempdir t;
    explicit linkfix(const fixdict &d = linkdict()) {
        writedict(t, d);
        // Bytes 8-15 of a record are not part of the name: fill them, so
        // that a name read past its 8 bytes names no file.
        std::string tbl = dhlinkbuild(d.tables.at(1));
        for (int i = 24; i < 32; i++)
            tbl[i] = 'X';
        t.write("data/dhlink01.tbl", tbl);
    }
    std::string line(const std::string &sub, const std::string &rel) const {
        return sub + ": " + t.path() + "/" + rel + "\n";
    }
    std::string run(std::vector<std::string> args) const {
        args.insert(args.begin(), "-d" + t.path());
        runresult r = runkotomaru(args);
        EXPECT_EQ(r.status, wantstatus(r.out)) << hexof(r.out);
        return r.out;
    }
};

TEST(links, everymarkkind) {
    linkfix f;
    const std::string mov = "multim/movie/ABCD.mov";
    struct row {
        const char *term;
        std::string want; // the entry as printed, the newline, the references
    } rows[] = {
        {"nashi", "なし\n\n"},
        {"douga", "どうが〔動画〕\n\n" + f.line("〔動画〕", mov) + "\n"},
        {"onsei",
         "〔動画/音声〕音声\n\n" + f.line("〔動画/音声〕", "multim/movie/MOV1.mov") + "\n"},
        {"zuhan", "〔図版〕図\n〔図版〕使用\n〔色見本〕色\n\n" +
                      f.line("〔図版〕", "multim/fractal/FIG1.fif") +
                      f.line("〔図版〕", "multim/use/USE2.fif") +
                      f.line("〔色見本〕", "multim/fractal/COLOR1.fif") + "\n"},
        {"hachimoji", "〔図版〕\n\n" + f.line("〔図版〕", "multim/fractal/ABCDEFGH.fif") + "\n"},
        {"kakijun", "〔書き順〕[f7de]［六］〔動画〕〔動画〕\n\n" +
                        f.line("〔書き順〕", "multim/knj/KNJ1.mov") + f.line("〔動画〕", mov) +
                        "\n"},
        {"pea", h("88F7 DA40") + "\n\n"},
        {"guusuu", h("88F7 88F7") + "〔図版〕" + h("889F 88F7 DB40") + "\n\n" +
                       f.line("〔図版〕", "multim/fractal/FIG1.fif") + "\n"},
        {"mitsukaranai", "〔動画〕\n\n"},
        {"kirokunashi", "〔動画〕\n\n"},
        {"nipe-ji", "にぺーじ〔動画〕\n\n" + f.line("〔動画〕", mov) + "\n"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(f.run({r.term}), r.want) << r.term;
    // One term, entries on two INF pages: each is resolved on its own page.
    EXPECT_EQ(f.run({"*ji"}), "にぺーじ〔動画〕\n\n" + f.line("〔動画〕", mov) + "\n" +
                                  "〔図版〕\n\n" +
                                  f.line("〔図版〕", "multim/fractal/ABCDEFGH.fif") + "\n");
}

TEST(links, scanstopsormissing) {
    {
        // A mark whose table is missing ends the scan: the lines before it
        // stay, without the empty line; the next entry is resolved again.
        fixdict d = linkdict();
        d.tables.erase(3);
        d.pages[0].push_back({"とちゅう", {"とちゅう"}, "{DB:3}{DD:1}{DA:1}\n"});
        d.pages[0].push_back({"しるしのみ", {"しるしのみ"}, "{DD}\n"});
        linkfix f(d);
        EXPECT_EQ(f.run({"tochuu", "douga"}),
                  "〔動画〕〔書き順〕〔図版〕\n\n" + f.line("〔動画〕", "multim/movie/ABCD.mov") +
                      "どうが〔動画〕\n\n" + f.line("〔動画〕", "multim/movie/ABCD.mov") + "\n");
        // A missing table costs nothing where the page has no link record.
        EXPECT_EQ(f.run({"shirushinomi"}), "〔書き順〕\n\n");
    }
    {
        // No INF file: entries without references and without a message.
        fixdict d = linkdict();
        d.writeinf = false;
        linkfix f(d);
        EXPECT_EQ(f.run({"douga", "zuhan"}),
                  "どうが〔動画〕\n\n〔図版〕図\n〔図版〕使用\n〔色見本〕色\n\n");
    }
    {
        // No media files at all: every mark skipped silently.
        fixdict d = linkdict();
        d.media.clear();
        linkfix f(d);
        EXPECT_EQ(f.run({"douga", "kakijun"}),
                  "どうが〔動画〕\n\n〔書き順〕[f7de]［六］〔動画〕〔動画〕\n\n");
    }
}

TEST(links, pathlongerthanamessage) {
    // A reference line longer than any fixed message buffer is printed whole.
    tempdir t;
    const std::string sub = std::string(200, 'a') + "/" + std::string(200, 'b');
    fixdict d;
    d.pages = {{{"どうが", {"どうが"}, "{DB:1}\n"}}};
    d.tables = {{2, {"ABCD"}}};
    d.media = {"multim/movie/ABCD.mov"};
    writedict(t, d, sub);
    runresult r = runkotomaru({"-d" + t.path() + "/" + sub, "douga"});
    const std::string line = "〔動画〕: " + t.path() + "/" + sub + "/multim/movie/ABCD.mov\n";
    EXPECT_GT(line.size(), 420u);
    EXPECT_EQ(r.out, "〔動画〕\n\n" + line + "\n");
}

} // namespace
