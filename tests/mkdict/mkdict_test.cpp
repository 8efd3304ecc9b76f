// Compile -> search round trips: a source compiled by kotomaru-mkdict and
// searched with kotomaru, for every kind of file the compiler writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "base/byteorder.h"
#include "base/wfile.h"
#include "mkdictutil.h"

namespace {

// A small dictionary touching every file kind. Readings long enough to
// fill a key (ことまるじしょへんさんしつ), two entries under one key (はし),
// an entry with two readings (にほん, にっぽん), links of every medium.
const char8_t *const source = u8R"(# test dictionary
@media media

@text 3
使い方の一段落め。

二段落め。

@entry ことまる【言丸】
@index 2.14
言丸の本文。{F0B8}と ō。

@entry まる【丸】
@read まる えん
円い形。{fig:zu1}

@entry ことまるじしょへんさんしつ【言丸辞書編纂室】
読みの長い語。

@entry はし【橋】
渡るもの。

@entry はし【箸】
はさむもの。

@entry にほん【日本】
@read にほん にっぽん
国の名。

@entry かぜ【風】
空気の流れ。{movie:kaze}{sound:oto}

@entry いろ【色】
色見本。{colour:iro}図版。{use:tsukai}

@entry コンピューター
@key 7 コンピューター
@key 8 ＰＣ
@key 5.1 きかい
計算する機械。

@kanji 山【サン・やま】
@read サン やま
@strokes 3
@radical やま
高い土地。{stroke:yama}

@kanji 海【カイ・うみ】
@read カイ うみ
@strokes 9
@radical さんずい
広い水。

@kanji 川【セン・かわ】
@read セン かわ
@strokes 3
@radical .51
流れる水。
)";

class mkdicttest : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_MKDICT();
        for (const char *f : {"media/zu1.fif", "media/kaze.mov", "media/oto.mov", "media/iro.fif",
                              "media/tsukai.fif", "media/yama.mov"})
            t.write(f, "placeholder\n");
        runresult r = compile(t, u8s(source), {"--suffix"});
        ASSERT_EQ(r.status, 0) << r.out;
        dir = t.path() + "/dict";
    }
    std::string find(std::vector<std::string> args) { return search(dir, std::move(args)); }

    tempdir t;
    std::string dir;
};

TEST_F(mkdicttest, MainTextByExactPrefixAndSuffixMatch) {
    EXPECT_EQ(find({"kotomaru"}), "ことまる【言丸】\n言丸の本文。kgと [o￣]。\n\n");
    // Both entries filed under one key, in text order.
    EXPECT_EQ(find({"hashi"}), "はし【橋】\n渡るもの。\n\nはし【箸】\nはさむもの。\n\n");
    // Either reading finds the entry.
    EXPECT_EQ(find({"nippon"}), find({"nihon"}));
    EXPECT_EQ(find({"nippon"}), "にほん【日本】\n国の名。\n\n");
    // Prefix: keys in order, the long reading cut to its first ten kana.
    EXPECT_EQ(find({"-x", "koto*"}), "ことまる (1)\nことまるじしょへんさ (1)\n\n");
    // Suffix through the suffix-match index.
    EXPECT_EQ(find({"-x", "*maru"}), "るま (1)\nるまとこ (1)\n\n");
    EXPECT_EQ(find({"*sanshitsu"}),
              "ことまるじしょへんさんしつ【言丸辞書編纂室】\n読みの長い語。\n\n");
}

TEST_F(mkdicttest, HeadwordListingGivesPositionsThatShowTheEntry) {
    std::string l = find({"-l", "nippon"});
    // A record of its own for the second reading, named after it.
    ASSERT_EQ(l.substr(0, l.find('\t')), "にっぽん【日本】" + std::string(42 - 16, ' '));
    std::string pos = l.substr(l.find('\t') + 1);
    pos = pos.substr(0, pos.find('\n'));
    EXPECT_EQ(find({pos}), "にほん【日本】\n国の名。\n\n");
    // The whole list: one record per reading, in text order.
    std::string all = find({"-l"});
    EXPECT_NE(all.find("にほん【日本】"), std::string::npos);
    EXPECT_NE(all.find("えん【丸】"), std::string::npos);
}

TEST_F(mkdicttest, LinksResolveToTheCopiedMediaFiles) {
    EXPECT_EQ(find({"maru"}),
              "まる【丸】\n円い形。〔図版〕\n\n〔図版〕: " + dir + "/multim/fractal/zu1.fif\n\n");
    EXPECT_EQ(find({"kaze"}), "かぜ【風】\n空気の流れ。〔動画〕〔動画/音声〕\n\n〔動画〕: " + dir +
                                  "/multim/movie/kaze.mov\n〔動画/音声〕: " + dir +
                                  "/multim/movie/oto.mov\n\n");
    // A colour sample from the first table, a figure of type 20003 from the fourth.
    EXPECT_EQ(find({"iro"}), "いろ【色】\n色見本。〔色見本〕図版。〔図版〕\n\n〔色見本〕: " + dir +
                                 "/multim/fractal/iro.fif\n〔図版〕: " + dir +
                                 "/multim/use/tsukai.fif\n\n");
    EXPECT_EQ(find({"-m2", "yama"}), "山【サン・やま】\n高い土地。〔書き順〕\n\n〔書き順〕: " +
                                         dir + "/multim/knj/yama.mov\n\n");
}

// Each index row: the keys it lists.
TEST_F(mkdicttest, EveryIndexRowListsItsKeys) {
    struct {
        const char *row, *keys;
    } cases[] = {
        {"2.14", "ことまる (1)\n"},
        {"5.1", "きかい (1)\n"},
        {"7", "コンピューター (1)\n"},
        {"8", "ＰＣ (1)\n"},
        {"9.0", "いろ (1)\nえん (1)\nまる (1)\n"}, // figures, of both tables
        {"9.1", "かぜ (1)\n"},
        {"9.2", "かぜ (1)\n"},
        {"9.4", "いろ (1)\n"},
        {"9.5", "いろ (1)\nえん (1)\nかぜ (1)\nまる (1)\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find({"-i" + std::string(c.row), "-x"}), std::string(c.keys) + "\n") << c.row;
    // Rows without members have no files.
    EXPECT_EQ(find({"-i2.0", "-x"}), "kotomaru: インデックスファイルがありません\n");
    EXPECT_EQ(find({"-i7", "/konpyu-ta-"}), "コンピューター\n計算する機械。\n\n");
    EXPECT_EQ(find({"-i7", "-x", "*/ta-"}), "ーターュピンコ (1)\n\n");
}

TEST_F(mkdicttest, KanjiDictionaryByReadingStrokesAndRadical) {
    EXPECT_EQ(find({"-m2", "umi"}), "海【カイ・うみ】\n広い水。\n\n");
    EXPECT_EQ(find({"-m2", "-l", "/3"}), "見出し" + std::string(36, ' ') +
                                             "\tページ位置\n"
                                             "山【サン・やま】" +
                                             std::string(26, ' ') +
                                             "\t-m2 1.0\n"
                                             "川【セン・かわ】" +
                                             std::string(26, ' ') + "\t-m2 3.0\n\n");
    // The radical by name, by number, by its stroke count.
    EXPECT_EQ(find({"-m2", "//sanzui"}), "海【カイ・うみ】\n広い水。\n\n");
    EXPECT_EQ(find({"-m2", "//.51"}), "川【セン・かわ】\n流れる水。\n\n");
    EXPECT_EQ(find({"-m2", "/3/3"}), find({"-m2", "/3"}));
    // On readings are filed in hiragana, as typed readings are looked up.
    EXPECT_EQ(find({"-m2", "-x", "ka*"}), "検索キー (候補数)\nかい (1)\nかわ (1)\n\n");
    // The kanji typed as such.
    EXPECT_EQ(find({"-m2", "山"}), find({"-m2", "yama"}));
}

TEST_F(mkdicttest, RadicalListNumbersEveryRadical) {
    std::string b = find({"-b"});
    EXPECT_EQ(b.substr(0, b.find('\n', b.find('\n') + 1) + 1), "一　いち\t.1\n｜　ぼう\t.2\n");
    EXPECT_NE(b.find("水　さんずい\t.108\n"), std::string::npos);
    EXPECT_NE(b.find("（欠番）\t.67\n"), std::string::npos);
    EXPECT_NE(b.find("\t.285\n"), std::string::npos);
}

TEST_F(mkdicttest, FrontMatterPrintsWhole) {
    EXPECT_EQ(find({"-m3", "-p"}), "使い方の一段落め。\n\n二段落め。\n\n");
    EXPECT_EQ(find({"-m4", "-p"}), "kotomaru: DATファイルがありません\n");
}

TEST_F(mkdicttest, SuffixIndexEqualsTheOneKotomaruBuilds) {
    tempdir work;
    runresult r = runkotomaru({"-d" + dir, "-f"}, {}, work.path());
    ASSERT_EQ(r.status, 0) << r.out;
    std::string built, ours;
    ASSERT_EQ(loadfile((work.path() + "/db110000.idx").c_str(), built), 0) << r.out;
    ASSERT_EQ(loadfile((dir + "/index/db110000.idx").c_str(), ours), 0);
    EXPECT_EQ(hexof(built), hexof(ours));
}

// The information file's headword data holds the whole headword line, not
// the list record's cut form.
TEST_F(mkdicttest, InformationFileHoldsWholeHeadwords) {
    std::string dump = find({"-zi1"});
    EXPECT_NE(dump.find(" ことまるじしょへんさんしつ【言丸辞書編纂室】\n"), std::string::npos)
        << dump;
}

// A cut key whose headword has no 【: the reading is taken from the text up
// to the line end, even where an odd byte leaves the end in the second half
// of a two-byte step.
TEST(mkdictsuffix, CutReadingFromTheTextAsKotomaruTakesIt) {
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = compile(t,
                          u8s(u8"@entry あいうえおかきくけこさしす1\n@read "
                              u8"あいうえおかきくけこさしす\nきくけこ\n"),
                          {"--suffix"});
    ASSERT_EQ(r.status, 0) << r.out;
    tempdir work;
    r = runkotomaru({"-d" + t.path() + "/dict", "-f"}, {}, work.path());
    ASSERT_EQ(r.status, 0) << r.out;
    std::string built, ours;
    ASSERT_EQ(loadfile((work.path() + "/db110000.idx").c_str(), built), 0) << r.out;
    ASSERT_EQ(loadfile((t.path() + "/dict/index/db110000.idx").c_str(), ours), 0);
    // The first leaf key: the reading reversed, without the second line's kana.
    EXPECT_EQ(hexof(ours.substr(72, 20)), hexof(built.substr(72, 20)));
    EXPECT_TRUE(ours == built);
}

TEST_F(mkdicttest, SameSourceGivesIdenticalFiles) {
    std::map<std::string, std::string> first = readtree(dir);
    runresult r = compile(t, u8s(source), {"--suffix"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::string> second = readtree(dir);
    ASSERT_EQ(first.size(), second.size());
    for (const auto &[name, bytes] : first)
        EXPECT_TRUE(second[name] == bytes) << name;
    EXPECT_GT(first.size(), 40u);
}

// Enough text for several pages: every entry stays whole on its page, the
// pages within the format's size, and each is found at its position.
TEST(mkdictpages, ManyEntriesFillSeveralPages) {
    REQUIRE_MKDICT();
    tempdir t;
    std::string src;
    const char8_t *kana[] = {u8"あ", u8"い", u8"う", u8"え", u8"お", u8"か", u8"き", u8"く"};
    std::string body;
    for (int i = 0; i < 60; i++)
        body += u8s(u8"長い本文。");
    for (int a = 0; a < 8; a++)
        for (int b = 0; b < 8; b++)
            for (int c = 0; c < 8; c++) {
                std::string r = u8s(kana[a]) + u8s(kana[b]) + u8s(kana[c]);
                src += "@entry " + r + "\n" + body + "\n\n";
            }
    runresult r = compile(t, src);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string dat;
    ASSERT_EQ(loadfile((t.path() + "/dict/data/dh01.dat").c_str(), dat), 0);
    uint32_t pages = get32le(dat.data());
    EXPECT_GE(pages, 5u);
    for (uint32_t p = 1; p <= pages; p++)
        EXPECT_LE(get32le(dat.data() + 8 * p), 32000u) << p;
    std::string list = search(t.path() + "/dict", {"-l"});
    EXPECT_NE(list.find("\t5."), std::string::npos);
    std::string last = list.substr(list.rfind('\t', list.size() - 3) + 1);
    last = last.substr(0, last.find('\n'));
    std::string e = search(t.path() + "/dict", {last});
    EXPECT_EQ(e, search(t.path() + "/dict", {"kukuku"}));
    EXPECT_EQ(e.substr(0, 7), "くくく\n");
}

TEST(mkdictoutput, FailedBuildLeavesNothingBehind) {
    REQUIRE_MKDICT();
    tempdir t;
    runresult r = compile(t, u8s(u8"@entry ことまる\n本文。\n\n@bogus\n"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"src.txt"});
}

// Past a file-size limit the write fails, rather than the signal ending the
// compiler with its temporary directory left behind.
TEST(mkdictoutput, FileSizeLimitFailsTheWrite) {
    REQUIRE_MKDICT();
    if (windowsbin()) GTEST_SKIP() << "no file-size limit on Windows";
    tempdir t;
    std::string body;
    for (int i = 0; i < 10; i++)
        body += u8s(u8"@entry ことまる\n") + std::string(900, 'x') + "\n\n";
    std::string src = t.write("src.txt", body);
    runresult r = runprogram("/bin/sh", {"-c", "ulimit -f 4 && exec \"$0\" \"$@\" 2>&1",
                                         mkdictbin(), "-q", "-o", t.path() + "/dict", src});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"src.txt"});
}

TEST(mkdictoutput, ExistingDirectoryIsKeptUnlessForced) {
    REQUIRE_MKDICT();
    tempdir t;
    std::string src = t.write("src.txt", u8s(u8"@entry ことまる\n本文。\n"));
    t.write("dict/old", "old\n");
    runresult r = mkdict({"-q", "-o", t.path() + "/dict", src});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("exists (give --force to replace it)"), std::string::npos) << r.out;
    EXPECT_EQ(dirnames(t.path() + "/dict"), std::vector<std::string>{"old"});

    r = mkdict({"-q", "--force", "-o", t.path() + "/dict", src});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dirnames(t.path() + "/dict"), (std::vector<std::string>{"data", "index", "list"}));
    EXPECT_EQ(dirnames(t.path()), (std::vector<std::string>{"dict", "src.txt"}));
    EXPECT_EQ(search(t.path() + "/dict", {"kotomaru"}), "ことまる\n本文。\n\n");
}

// A write that fails part-way (the file-size limit, as a full disk) ends the
// build naming the file; the directory being written goes and the one that
// was there stays. The limit's signal does not end the compiler.
TEST(mkdictoutput, WriteErrorLeavesNothingBehind) {
    REQUIRE_MKDICT();
    if (windowsbin()) GTEST_SKIP() << "no file-size limit on Windows";
    tempdir t;
    std::string body;
    for (int i = 0; i < 200; i++)
        body += u8s(u8"長い本文。");
    std::string src = t.write("src.txt", u8s(u8"@entry ことまる\n") + body + "\n");
    t.write("dict/old", "old\n");
    runresult r = runprogram("/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" \"$@\" 2>&1", mkdictbin(),
                                         "-q", "--force", "-o", t.path() + "/dict", src});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("kotomaru-mkdict: cannot write "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": File too large"), std::string::npos) << r.out;
    EXPECT_EQ(dirnames(t.path()), (std::vector<std::string>{"dict", "src.txt"}));
    EXPECT_EQ(dirnames(t.path() + "/dict"), std::vector<std::string>{"old"});
}

// SIGTERM or SIGHUP while the dictionary is being written: the compiler
// stops, says so, and removes the directory it was writing. On Windows the
// interrupt (which wine gives a Windows program for SIGINT).
TEST(mkdictoutput, SignalLeavesNothingBehind) {
    REQUIRE_MKDICT();
    tempdir t;
    const char8_t *kana[] = {u8"あ", u8"い", u8"う", u8"え", u8"お", u8"か", u8"き", u8"く",
                             u8"け", u8"こ", u8"さ", u8"し", u8"す", u8"せ", u8"そ", u8"た"};
    std::string src;
    for (int i = 0; i < 16 * 16 * 16 * 4; i++)
        src += "@entry " + u8s(kana[i % 16]) + u8s(kana[i / 16 % 16]) + u8s(kana[i / 256 % 16]) +
               u8s(kana[i / 4096]) + "\n" + u8s(u8"本文。") + "\n\n";
    const std::string srcpath = t.write("src.txt", src);
    t.write("dict/old", "old\n");
    for (int sig : windowsbin() ? std::vector<int>{SIGINT} : std::vector<int>{SIGTERM, SIGHUP}) {
        int caught = 0;
        for (int attempt = 0; attempt < 5 && caught == 0; attempt++) {
            std::string prog = mkdictbin(), q = "-q", force = "--force", o = "-o",
                        out = t.path() + "/dict", in = srcpath, log = t.path() + "/log";
            char *argv[] = {prog.data(), q.data(),  force.data(), o.data(),
                            out.data(),  in.data(), nullptr};
            char *envp[] = {nullptr};
            posix_spawn_file_actions_t fa;
            posix_spawn_file_actions_init(&fa);
            posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            pid_t pid;
            ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, envp), 0);
            posix_spawn_file_actions_destroy(&fa);
            // The signal as soon as the new directory is there.
            bool seen = false;
            int status = 0;
            while (!seen && waitpid(pid, &status, WNOHANG) == 0) {
                for (const std::string &n : dirnames(t.path()))
                    if (n.rfind("dict.part", 0) == 0) seen = true;
                if (seen) kill(pid, sig);
            }
            if (seen) waitpid(pid, &status, 0);
            std::string said;
            loadfile(log.c_str(), said);
            std::filesystem::remove(log);
            if (!seen || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                // It finished first: put the old one back and try again.
                std::filesystem::remove_all(t.path() + "/dict");
                t.write("dict/old", "old\n");
                continue;
            }
            caught++;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << said;
            EXPECT_NE(said.find("interrupted"), std::string::npos) << said;
            EXPECT_EQ(dirnames(t.path()), (std::vector<std::string>{"dict", "src.txt"}));
            EXPECT_EQ(dirnames(t.path() + "/dict"), std::vector<std::string>{"old"});
        }
        EXPECT_GT(caught, 0) << "the compiler wrote too fast to be caught, signal " << sig;
    }
}

// A compiler that holds the lock beside its output removes what killed
// compilers left there: their temporary directories, and an old directory
// moved aside while the one in its place stands. Names of other patterns
// stay, and so does everything while another compiler holds the lock.
TEST(mkdictoutput, KilledBuildsLeaveNothingForLong) {
    REQUIRE_MKDICT();
    tempdir t;
    const std::string src = t.write("src.txt", u8s(u8"@entry ことまる\n本文。\n"));
    t.write("dict/old", "old\n");
    const std::vector<std::string> stale = {"dict.oldXyZ789", "dict.partAbC123"};
    const std::vector<std::string> others = {"dict.part12345", "dict.partAbC1234",
                                             "dictionary.partAbC123"};
    for (const std::string &n : stale)
        t.write(n + "/data/dh01.dat", "a killed build's\n");
    for (const std::string &n : others)
        t.write(n + "/x", "the user's\n");
    t.write("dict.lock", ""); // a lock file a killed build left: no lock
    auto names = [](std::vector<std::string> a, const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        std::sort(a.begin(), a.end());
        return a;
    };
    if (!windowsbin()) {
        dirlock other;
        ASSERT_EQ(other.take(t.path() + "/dict.lock"), dirlock::held);
        runresult r = mkdict({"-q", "--force", "-o", t.path() + "/dict", src});
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_EQ(r.out,
                  "kotomaru-mkdict: another kotomaru-mkdict is writing " + t.path() + "/dict\n");
        EXPECT_EQ(dirnames(t.path()),
                  names(names(stale, others), {"dict", "dict.lock", "src.txt"}));
    }
    runresult r = mkdict({"-q", "--force", "-o", t.path() + "/dict", src});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(dirnames(t.path()), names(others, {"dict", "src.txt"}));
    EXPECT_EQ(search(t.path() + "/dict", {"kotomaru"}), "ことまる\n本文。\n\n");
}

// A run killed between moving the old directory aside and the new one in
// (where the system cannot swap them in one step) leaves no directory under
// the name: the next run puts the old one back before anything else, and
// replaces it only with --force.
TEST(mkdictoutput, KilledBetweenTheTwoRenamesIsMended) {
    REQUIRE_MKDICT();
    tempdir t;
    const std::string oldsrc = t.write("old.txt", u8s(u8"@entry ふるい\n古い方。\n"));
    const std::string src = t.write("src.txt", u8s(u8"@entry あたらしい\n新しい方。\n"));
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "--force" : "without --force");
        std::filesystem::remove_all(t.path() + "/dict");
        ASSERT_EQ(mkdict({"-q", "-o", t.path() + "/dict", oldsrc}).status, 0);
        std::filesystem::rename(t.path() + "/dict", t.path() + "/dict.old0aZ9bY");
        t.write("dict.partQ1w2E3/data/dh01.dat", "a part of the new one\n");
        std::vector<std::string> args = {"-q", "-o", t.path() + "/dict", src};
        if (force) args.insert(args.begin(), "--force");
        runresult r = mkdict(args);
        EXPECT_EQ(r.status, force ? 0 : 2) << r.out;
        if (!force) {
            EXPECT_NE(r.out.find("dict exists (give --force to replace it); nothing written"),
                      std::string::npos)
                << r.out;
        }
        EXPECT_EQ(dirnames(t.path()), (std::vector<std::string>{"dict", "old.txt", "src.txt"}));
        EXPECT_EQ(search(t.path() + "/dict", {force ? "atarashii" : "furui"}),
                  force ? "あたらしい\n新しい方。\n\n" : "ふるい\n古い方。\n\n");
    }
}

// The memory budget changes how the compiler sorts, never what it writes:
// with the smallest (the keys, the spelling forms, the suffix keys and the
// import's entries all spilled to sorted runs) the files are those of the
// default, byte for byte. The budget is a number of MiB.
TEST(mkdictoutput, SmallBudgetWritesTheSameFiles) {
    REQUIRE_MKDICT();
    tempdir t;
    const char8_t *kana[] = {u8"あ", u8"い", u8"う", u8"か", u8"き", u8"く", u8"さ", u8"し",
                             u8"す", u8"た", u8"ち", u8"つ", u8"な", u8"に", u8"ぬ", u8"は"};
    const char8_t *kanji[] = {u8"山", u8"川", u8"海", u8"空", u8"花", u8"木", u8"石", u8"雨"};
    std::string src, edict = "\xA1\xA9\xA1\xA9\xA1\xA9 /EDICT, the test's own/\n";
    iconv_t toeuc = iconv_open("EUC-JP", "UTF-8");
    for (int i = 0; i < 12000; i++) {
        std::string reading;
        for (int n = i; n > 0 || reading.empty(); n /= 16)
            reading += u8s(kana[n % 16]);
        // Readings that fill the 20-byte key field, and written forms.
        if (i % 3 == 0) reading += u8s(u8"なにぬねのはひふへほ");
        const std::string form = u8s(kanji[i % 8]) + u8s(kanji[i / 8 % 8]);
        src += "@entry " + reading + u8s(u8"【") + form + u8s(u8"】\n") +
               (i % 5 == 0 ? "@index 2.14\n" : "") + u8s(u8"本文。\n\n");
        if (i < 6000) {
            std::string line;
            ASSERT_TRUE(iconvall(toeuc,
                                 form + u8s(u8"語 [ご") + reading + "] /(n) word " +
                                     std::to_string(i) + "/\n",
                                 line));
            edict += line;
        }
    }
    iconv_close(toeuc);
    const std::string srcpath = t.write("src.txt", src), edictpath = t.write("edict", edict);
    std::map<std::string, std::string> trees[2];
    for (int k = 0; k < 2; k++) {
        std::vector<std::string> args = {
            "-q",      "--suffix", "--spelling", "-o", t.path() + "/d" + std::to_string(k),
            "--edict", edictpath,  srcpath};
        if (k == 1) args.insert(args.begin(), {"--memory", "1"});
        runresult r = mkdict(args);
        ASSERT_EQ(r.status, 0) << r.out;
        trees[k] = readtree(t.path() + "/d" + std::to_string(k));
    }
    ASSERT_GT(trees[0].size(), 10u);
    EXPECT_EQ(trees[0].size(), trees[1].size());
    for (const auto &[name, bytes] : trees[0])
        EXPECT_TRUE(trees[1][name] == bytes) << name << " differs";
    EXPECT_EQ(search(t.path() + "/d1", {"-l", u8s(u8"山川")}),
              search(t.path() + "/d0", {"-l", u8s(u8"山川")}));
    for (const char *bad : {"0", "-1", "x", "65537", ""}) {
        runresult r = mkdict({"--memory", bad, "-o", t.path() + "/d2", srcpath});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.out.find("--memory needs a number of MiB from 1 to 65536"), std::string::npos)
            << r.out;
    }
}

// The spelling index comes only with --spelling, and is then the file that
// kotomaru --build-spelling builds from what was written, byte for byte:
// records of second readings, headwords the list holds cut, forms parted by
// ・, forms longer than the key field.
TEST_F(mkdicttest, SpellingIndexOnlyWhenAsked) {
    EXPECT_FALSE(std::filesystem::exists(dir + "/index/db120000.idx"));
    EXPECT_EQ(find({"-v", "言丸"}),
              "《データ=言丸本文, インデックス=まるごと, 条件=完全一致, 検索語=言丸》\n\n"
              "0件の結果が表示されました\n\n");
}

TEST(mkdictspelling, SameFileAsKotomaruBuilds) {
    REQUIRE_MKDICT();
    const std::string sample = std::string(KOTOMARU_SOURCE_DIR) + "/sample/kotomaru.txt";
    const std::string more = u8s(u8R"(@entry ことまるじてんへんさんしょ【言丸辞典編纂所】
@read ことまるじてんへんさんしょ ことまるじてんへんさんじょ
長い見出し。

@entry あいうえおかきくけこさしすせそ【一二三四五六七八九十百・一二三四五六七八九十千】
形の長い語。

@entry おちゃ【お茶】
飲み物。
)");
    for (const bool withsample : {true, false}) {
        tempdir t;
        std::vector<std::string> args = {"-q", "--spelling", "-o", t.path() + "/dict",
                                         t.write("more.txt", more)};
        if (withsample) args.push_back(sample);
        runresult r = mkdict(args);
        ASSERT_EQ(r.status, 0) << r.out;
        tempdir work;
        r = runkotomaru({"-d" + t.path() + "/dict", "--build-spelling"}, {}, work.path());
        ASSERT_EQ(r.status, 0) << r.out;
        std::string built, ours;
        ASSERT_EQ(loadfile((work.path() + "/db120000.idx").c_str(), built), 0);
        ASSERT_EQ(loadfile((t.path() + "/dict/index/db120000.idx").c_str(), ours), 0);
        EXPECT_TRUE(built == ours) << "with the sample: " << withsample;

        const std::string d = t.path() + "/dict";
        EXPECT_EQ(search(d, {"言丸辞典編纂所"}),
                  "ことまるじてんへんさんしょ【言丸辞典編纂所】\n長い見出し。\n\n")
            << "one entry, though two records file the form";
        const std::string l = search(d, {"-l", "言丸辞典*"});
        EXPECT_EQ(std::count(l.begin(), l.end(), '\t'), 1) << "under its first reading's record";
        EXPECT_EQ(l.find("ことまるじてんへんさんしょ【"), 0u) << l;
        EXPECT_EQ(search(d, {"一二三四五六七八九十千"}), search(d, {"一二三四五六七八九十百"}));
        EXPECT_EQ(search(d, {"-x", "一二三四五六七八九十千"}), "一二三四五六七八九十 (1)\n\n");
        EXPECT_EQ(search(d, {"お茶"}), "おちゃ【お茶】\n飲み物。\n\n");
        if (withsample) {
            EXPECT_EQ(search(d, {"円い"}), search(d, {"marui"}));
            EXPECT_EQ(search(d, {"河"}), search(d, {"kawa"}));
        }
    }
}

} // namespace
