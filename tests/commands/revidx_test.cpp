// Suffix index builder: readings and their reversal; each step's work
// files, messages and failures; the sort, in memory and spilled, against the
// C locale's; the lock and the write failures; and the built index, byte for
// byte against one the IDX writer builds from the expected keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "base/wfile.h"
#include "commands/revidx.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxwrite.h"
#include "files/lst.h"
#include "files/readers.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {
// The readers of these tests; the test listener closes them after each test.
readerset rs;
} // namespace

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- readings

TEST(kanaread, cases) {
    struct row {
        const char *name;
        std::string in, want;
    } rows[] = {
        {"hiragana copied, range ends included", h("829F 82A0 82F1"), h("829F 82A0 82F1")},
        {"katakana to hiragana at the row ends (ァ ミ ム ン)", h("8340 837E 8380 8393"),
         h("829F 82DD 82DE 82F1")},
        {"long mark and ヴ copied", h("8394 815B"), h("8394 815B")},
        {"small ヵ just past ヴ dropped", h("8395 82A0"), h("82A0")},
        {"kanji and symbols dropped", "漢あ・い字", "あい"},
        {"stops at 【", "あい【愛】う", "あい"},
        {"stops at F4AE", h("82A0 F4AE 82A2"), h("82A0")},
        {"stops at the end of the first line", "あい\nう", "あい"},
        {"half-width bytes taken in pairs", "abあ", "あ"},
        {"a pair with a half-width first byte shifts nothing", h("41 82 A0"), ""},
        {"a lone last byte ends it", h("82A0 41"), h("82A0")},
        {"a line end in the second place ends the first line", h("41 0A 82A0"), ""},
        {"empty", "", ""},
    };
    for (const row &r : rows)
        EXPECT_EQ(hexof(kanaread(r.in.c_str())), hexof(r.want)) << r.name;
    EXPECT_STREQ(kanaread(nullptr), "");
}

TEST(kanaread, longreadingsfitwhole) {
    std::string kata, hira;
    for (int i = 0; i < 300; i++) {
        kata += "カ";
        hira += "か";
    }
    EXPECT_EQ(std::string(kanaread(kata.c_str())), hira);
    const std::string rev = revchars(hira.c_str());
    EXPECT_EQ(rev, hira);
    EXPECT_EQ(std::string(revchars((hira + "あ").c_str())), "あ" + hira);
}

TEST(revchars, cases) {
    struct row {
        const char *name;
        std::string in, want;
    } rows[] = {
        {"two bytes at a time", "あいう", "ういあ"},
        {"one character", "あ", "あ"},
        {"empty", "", ""},
        {"odd length: the lone first byte goes last", h("41 82A0 82A2"), h("82A2 82A0 41")},
    };
    for (const row &r : rows)
        EXPECT_EQ(hexof(revchars(r.in.c_str())), hexof(r.want)) << r.name;
    // Its buffer is its own: a later kanaread leaves it alone.
    const char *rev = revchars("かな");
    kanaread("あいうえお");
    EXPECT_STREQ(rev, "なか");
}

TEST(findchars, cases) {
    const std::string set = h("8179 F4AE");
    struct row {
        const char *name;
        std::string text;
        long at; // -1: none
    } rows[] = {
        {"【 found", "あい【愛】", 4},
        {"F4AE found", h("82A0 F4AE"), 2},
        {"first unit", "【", 0},
        {"none", "あいう", -1},
        {"two-byte steps: 【 at an odd offset is not seen", h("41 8179"), -1},
        {"odd length ends at the terminator", h("82A0 41"), -1},
        {"empty", "", -1},
    };
    for (const row &r : rows) {
        const char *p = findchars(r.text.c_str(), set.c_str());
        EXPECT_EQ(p ? p - r.text.c_str() : -1, r.at) << r.name;
    }
}

// ---------------------------------------------------------------- model

// The geometry fields of an IDX file, read from its header.
struct geom {
    uint32_t hdrsize, lsttab, pagesize, pageitems, itemsize, keysize, nlevels;
    uint32_t lp[6];
};

geom geomof(const std::string &f) {
    auto w = [&](size_t off) { return get32le(f.data() + off); };
    geom g{w(0), w(8), w(28), w(32), w(36), w(40), w(44), {}};
    for (int i = 0; i < 6; i++)
        g.lp[i] = w(48 + 4 * i);
    return g;
}

uint64_t levelpos(const geom &g, uint32_t level) {
    uint64_t pages = 0;
    for (uint32_t i = 0; i < level; i++)
        pages += g.lp[i];
    return g.hdrsize + pages * g.pagesize;
}

std::string hexdigits(const std::string &bytes) {
    std::string s = hexof(bytes);
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

// The work-file lines of a forward index, in its leaf order. readings
// gives the full reading of each key that fills its field; any other key
// is its own reading.
std::vector<std::string> fwdlines(const std::string &fwd,
                                  const std::map<std::string, std::string> &readings) {
    const geom g = geomof(fwd);
    std::vector<std::string> lines;
    const uint64_t leaf = levelpos(g, g.nlevels - 1);
    for (uint32_t p = 0; p < g.lp[g.nlevels - 1]; p++) {
        for (uint32_t i = 0; i < g.pageitems; i++) {
            const std::string item =
                fwd.substr(leaf + uint64_t(p) * g.pagesize + i * g.itemsize, g.itemsize);
            if (static_cast<unsigned char>(item[0]) == 0xFF) break;
            std::string key = item.substr(0, g.keysize);
            key.resize(std::min(key.find('\0'), key.size()));
            std::string reading = key;
            if (key.size() + 1 >= g.keysize) {
                auto it = readings.find(key);
                if (it == readings.end())
                    ADD_FAILURE() << "no reading for " << hexof(key);
                else
                    reading = it->second;
            }
            lines.push_back(hexdigits(fixreverse(reading)) + " " +
                            hexdigits(item.substr(g.keysize, 4)) + " " +
                            hexdigits(item.substr(g.keysize + 4, 4)) + "\n");
        }
    }
    return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string s;
    for (const std::string &l : lines)
        s += l;
    return s;
}

// The suffix index expected from sorted work lines: the IDX writer's pages
// for their keys (each level padded with empty pages to the forward page
// counts, for a work file shorter than the index), their list offsets
// pointed back at the forward lists, between the forward header and the
// forward element-number table.
std::string expectindex(const std::string &fwd, const std::vector<std::string> &lines) {
    const geom g = geomof(fwd);
    std::vector<idxentry> entries;
    std::map<uint32_t, uint32_t> listat; // writer's offset -> forward offset
    uint32_t at = 0;
    for (const std::string &l : lines) {
        const size_t b1 = l.find(' ');
        const uint32_t off = get32le(h(l.substr(b1 + 1, 8)).data());
        const uint32_t count = get32le(h(l.substr(b1 + 10, 8)).data());
        entries.push_back({h(l.substr(0, b1)), numlist(count, 0)});
        listat[at] = off;
        at += 4 * count;
    }
    const std::string built =
        idxbuild(entries, idxgeom{g.keysize, g.pageitems, g.itemsize, g.pagesize, g.hdrsize});
    const geom bg = geomof(built);
    EXPECT_EQ(bg.nlevels, g.nlevels) << "the model needs as many levels";
    std::string out = fwd.substr(0, 72) + std::string(g.hdrsize - 72, '\0');
    for (uint32_t lv = 0; lv < g.nlevels; lv++) {
        for (uint32_t p = 0; p < g.lp[lv]; p++) {
            std::string page(g.pagesize, '\xFF');
            if (p < bg.lp[lv])
                page = built.substr(levelpos(bg, lv) + uint64_t(p) * g.pagesize, g.pagesize);
            for (uint32_t i = 0; i < g.pageitems; i++) {
                char *slot = page.data() + i * g.itemsize;
                if (static_cast<unsigned char>(slot[0]) == 0xFF) continue;
                put32le(slot + g.keysize, listat.at(get32le(slot + g.keysize)));
            }
            out += page;
        }
    }
    EXPECT_EQ(out.size(), g.lsttab);
    return out + fwd.substr(g.lsttab);
}

// ---------------------------------------------------------------- fixtures

const std::string banner = "《後方一致インデックスファイル作成》\n";
const std::string step1msg = "STEP1: 前方一致インデックスから逆順キーリストを生成しています...\n";
const std::string step2msg = "STEP2: 逆順キーリストをソートしています...\n";
const std::string step3msg = "STEP3: 逆順キーリストから後方一致インデックスを構築しています...\n";
const std::string mademsg = "後方一致インデックスファイル db110000.idx が作成されました\n";
const std::string donemsg = "処理が終了しました (経過時間: #分##秒)\n\n";
const std::string sortfail = "kotomaru: ソートに失敗しました\n";
const std::string pageerr = "ERR: ページ構成処理に誤りがあります\n";
const std::string lineerr = "ERR: 作業ファイルの行形式が不正です\n";
const std::string createfail = "kotomaru: インデックスファイル db110000.idx が新規作成できません\n";
const std::string open1fail = "kotomaru: 作業ファイル work1.tmp がオープンできません\n";
const std::string open2fail = "kotomaru: 作業ファイル work2.tmp がオープンできません\n";
const std::string write1fail = "kotomaru: 作業ファイル work1.tmp に書き込めません\n";
const std::string listfail = "kotomaru: 逆順キーリストの生成に失敗しました\n";
const std::string headerfail = "kotomaru: インデックスファイルヘッダーが読めません\n";
const std::string lockbusy =
    "kotomaru: このディレクトリでは別の後方一致インデックス作成が実行中です\n";

// The build works in the current directory; back home however a test ends.
struct incwd {
    fs::path home = fs::current_path();
    explicit incwd(const std::string &dir) { fs::current_path(dir); }
    ~incwd() { fs::current_path(home); }
};

// A memory budget for the builds of one test; 4096 bytes or less leaves the
// sort its smallest store, a few dozen keys.
struct budget {
    size_t was;
    explicit budget(size_t bytes) : was(revbudget(bytes)) {}
    ~budget() { revbudget(was); }
};

// A main dictionary written with the project's writers (no suffix index of
// its own), a scratch current directory for the build, and the readings
// the builder must find for the keys that fill their field.
struct revdict {
    tempdir dict, work;
    fixbuilt b;
    std::map<std::string, std::string> readings;
    std::string fwd;

    revdict(fixdict d, std::map<std::string, std::string> r) : readings(std::move(r)) {
        d.revidxname = "";
        b = writedict(dict, d);
        loadfile(fwdpath().c_str(), fwd);
    }
    std::string fwdpath() const { return dict.path() + "/index/db100000.idx"; }
    std::string opt() const { return "-d" + dict.path(); }
    runresult run(const std::string &step,
                  const std::map<std::string, std::string> &env = {}) const {
        runresult r = runkotomaru({opt(), "-f" + step}, env, work.path());
        r.out = masked(r.out);
        return r;
    }
    std::string wpath(const std::string &name) const { return work.path() + "/" + name; }
    bool has(const std::string &name) const { return fs::exists(wpath(name)); }
    std::string file(const std::string &name) const {
        std::string s;
        EXPECT_EQ(loadfile(wpath(name).c_str(), s), 0) << name;
        return s;
    }
    std::vector<std::string> lines() const { return fwdlines(fwd, readings); }
    std::string expected() const { return expectindex(fwd, sorted(lines())); }
    // Every name in the work directory, sorted.
    std::vector<std::string> left() const { return dirnames(work.path()); }
    // The build under a file-size limit of n blocks of 512 bytes, the signal
    // of that limit left as it is by default.
    runresult limited(const std::string &step, int blocks) const {
        runresult r =
            runprogram("/bin/sh",
                       {"-c", "ulimit -f " + std::to_string(blocks) + "; exec \"$0\" \"$@\"",
                        testbin(), opt(), "-f" + step},
                       {}, work.path());
        r.out = masked(r.out);
        return r;
    }
    // The build in this process, with the readers open as the program opens
    // them and the output captured: for the tests that set the budget.
    std::string inproc(int step, const char *outname = "db110000.idx") const {
        incwd cwd(work.path());
        if (step != 2) {
            EXPECT_EQ(idxopen(rs.idx, fwdpath().c_str()), 0);
            idxlist(rs.idx, &rs.lst, nullptr);
        }
        if (step == 0 || step == 1) {
            EXPECT_EQ(lstopen(rs.lst, (dict.path() + "/list/d100000.lst").c_str()), 0);
            EXPECT_EQ(datopen(rs.dat, (dict.path() + "/data/dh01.dat").c_str()), 0);
        }
        std::string out = capture([&] { buildrevidx(rs, outname, step); });
        idxclose(rs.idx);
        lstclose(rs.lst);
        datclose(rs.dat);
        return masked(out);
    }
};

// The edge cases of one small dictionary (index pages of 4 keys of 20 bytes):
// short keys, keys that fill the field with the reading recovered from the
// headword's 【, from its F4AE, or from the first line of the entry text,
// and two readings that end in the same 20 bytes.
revdict edgedict() {
    fixdict d;
    d.geom = {20, 4};
    d.pages = {{
        {"かな", {"かな"}, "かな【仮名】\n"},
        {"あいうえおかきくけこさしす【亜】", {"あいうえおかきくけこ"}, "あいうえお\n"},
        {"かきくけこさしすせそた"
         "\xF4\xAE"
         "字",
         {"かきくけこさしすせそ"},
         "本文\n"},
        {"サシスセソタチツテトナ",
         {"さしすせそたちつてと"},
         "サシスセソ漢タチツテト・ナニ\n二行目ぬ\n"},
        {"あたちつてとなにぬねの【甲】", {"あたちつてとなにぬね"}, "甲\n"},
        {"いたちつてとなにぬねの【乙】", {"いたちつてとなにぬね"}, "乙\n"},
        {"まみむめもやゆよらり【字】", {"まみむめもやゆよらり"}, "字\n"},
        // 18 bytes: short of the field by one character, so its own reading.
        {"はひふへほはひふへほほ【字】", {"はひふへほはひふへ"}, "字\n"},
        {"ヴァージニア州", {"ヴぁーじにあしゅうの"}, "ヴァージニアシュウノナ州\n"},
        {"えだ", {"えだ"}, "えだ【枝】\n"},
    }};
    return revdict(d, {
                          {"あいうえおかきくけこ", "あいうえおかきくけこさしす"},
                          {"かきくけこさしすせそ", "かきくけこさしすせそた"},
                          {"さしすせそたちつてと", "さしすせそたちつてとなに"},
                          {"あたちつてとなにぬね", "あたちつてとなにぬねの"},
                          {"いたちつてとなにぬね", "いたちつてとなにぬねの"},
                          {"まみむめもやゆよらり", "まみむめもやゆよらり"},
                          {"ヴぁーじにあしゅうの", "ヴぁーじにあしゅうのな"},
                      });
}

// n entries whose readings run from 1 to 15 characters, so that keys of a
// 20-byte field are often cut; every third has no 【 in its headword and a
// first text line in katakana.
revdict gendict(int n, idxgeom g) {
    const std::vector<std::string> syl = {"か", "き", "く", "け", "こ", "さ", "し"};
    const std::vector<std::string> tail = {"ら", "り", "る", "れ", "ろ", "わ", "を",
                                           "ん", "が", "ぎ", "ぐ", "げ", "ご"};
    std::vector<std::string> bases;
    for (const auto &a : syl)
        bases.push_back(a);
    for (const auto &a : syl)
        for (const auto &b : syl)
            bases.push_back(a + b);
    for (const auto &a : syl)
        for (const auto &b : syl)
            for (const auto &c : syl)
                bases.push_back(a + b + c);
    auto katakana = [](std::string s) {
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            auto t = static_cast<unsigned char>(s[i + 1]);
            s[i] = '\x83';
            s[i + 1] = static_cast<char>(t <= 0xDD ? t - 0x5F : t - 0x5E);
        }
        return s;
    };
    fixdict d;
    d.geom = g;
    d.pages.resize(1);
    std::map<std::string, std::string> readings;
    for (int i = 0; i < n; i++) {
        std::string reading = bases[size_t(i) * 101 % bases.size()];
        for (int k = 0; k < i * 5 % 13; k++)
            reading += tail[size_t(k)];
        const std::string key = reading.substr(0, std::min<size_t>(reading.size(), g.keysize));
        readings[key] = reading;
        if (i % 3 == 0)
            d.pages[0].push_back({"見出し語", {reading}, katakana(reading) + "漢\n説明\n"});
        else
            d.pages[0].push_back({reading + "【字】", {reading}, "説明\n"});
    }
    return revdict(d, readings);
}

std::string fullrun(int errs = 0) {
    std::string s = banner + step1msg + step2msg + step3msg;
    for (int i = 0; i < errs; i++)
        s += pageerr;
    return s + mademsg + donemsg;
}

// ---------------------------------------------------------------- builds

TEST(buildrevidx, workfilelines) {
    revdict d = edgedict();
    runresult r = d.run("1");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + step1msg + donemsg);
    ASSERT_TRUE(d.has("work1.tmp")) << "STEP1 alone leaves its list";
    EXPECT_FALSE(d.has("work2.tmp"));
    const std::string work1 = d.file("work1.tmp");
    EXPECT_EQ(work1, joined(d.lines()));
    // Written out by hand: かな reversed, and the 13 characters that the
    // bracket gives for a key cut at 10. The items' list bytes follow.
    EXPECT_NE(work1.find("82c882a9 "), std::string::npos);
    EXPECT_NE(work1.find(hexdigits("すしさこけくきかおえういあ") + " "), std::string::npos);
    EXPECT_NE(work1.find(hexdigits("にな") + hexdigits("とてつちたそせすしさ") + " "),
              std::string::npos)
        << "reading from the text's first line, katakana made hiragana, kanji dropped";
}

TEST(buildrevidx, stepbystep) {
    revdict d = edgedict();
    ASSERT_EQ(d.run("1").status, 0);
    runresult r2 = d.run("2");
    EXPECT_EQ(r2.out, banner + step2msg + donemsg);
    EXPECT_FALSE(d.has("work1.tmp"));
    EXPECT_EQ(d.file("work2.tmp"), joined(sorted(d.lines())));
    runresult r3 = d.run("3");
    EXPECT_EQ(r3.out, banner + step3msg + mademsg + donemsg);
    EXPECT_FALSE(d.has("work2.tmp"));
    EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(d.expected()));
}

TEST(buildrevidx, allsteps) {
    revdict d = edgedict();
    for (const char *step : {"", "0"}) {
        runresult r = d.run(step);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, fullrun()) << "-f" << step;
        EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(d.expected())) << "-f" << step;
        EXPECT_EQ(d.left(), std::vector<std::string>{"db110000.idx"}) << "-f" << step;
    }
    // Work files that steps run alone left describe another list: the whole
    // build leaves none, as it always did.
    d.work.write("work1.tmp", "stale\n");
    d.work.write("work2.tmp", "stale\n");
    ASSERT_EQ(d.run("").out, fullrun());
    EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(d.expected()));
    EXPECT_EQ(d.left(), std::vector<std::string>{"db110000.idx"});
}

// The built index read back: the cut reading's suffix is found, and the two
// readings that end alike sit side by side as equal keys, each with its list.
TEST(buildrevidx, readback) {
    revdict d = edgedict();
    ASSERT_EQ(d.run("").status, 0);
    ASSERT_EQ(idxopen(rs.idx, d.wpath("db110000.idx").c_str()), 0);
    const char *found = nullptr;
    numlist list;
    ASSERT_EQ(idxprefix(rs.idx, "すし", 0, found, list), 0);
    EXPECT_STREQ(found, "すしさこけくきかおえ");
    EXPECT_EQ(list, numlist{2});
    std::vector<std::pair<std::string, numlist>> hits;
    for (int next = 0; idxprefix(rs.idx, "のね", next, found, list) == 0; next = 1)
        hits.emplace_back(found, list);
    const std::vector<std::pair<std::string, numlist>> want = {{"のねぬになとてつちた", {5}},
                                                               {"のねぬになとてつちた", {6}}};
    EXPECT_EQ(hits, want);
    idxclose(rs.idx);
}

TEST(buildrevidx, shapes) {
    struct row {
        const char *name;
        int keys;
        idxgeom g;
        uint32_t nlevels;
        int errs; // page-composition messages
    } rows[] = {
        {"no keys: one empty root", 0, {20, 4}, 1, 0},
        {"one key", 1, {20, 4}, 1, 0},
        {"a full root page", 4, {20, 4}, 1, 0},
        {"exact multiple of pageitems, two levels", 8, {20, 4}, 2, 0},
        {"two levels, last leaf partly used", 13, {20, 4}, 2, 0},
        {"exact multiple, three levels", 32, {20, 4}, 3, 0},
        {"three levels, partial", 37, {20, 4}, 3, 0},
        {"many items per page", 100, {20, 32}, 2, 0},
        {"short key field: most keys cut", 37, {8, 4}, 3, 0},
        {"header area beyond 72 bytes", 13, {20, 4, 0, 0, 100}, 2, 0},
        {"loose item size: each leaf page with keys", 13, {20, 4, 30}, 2, 4},
        {"loose page size: every leaf page", 13, {20, 4, 0, 200}, 2, 4},
    };
    for (const row &r : rows) {
        revdict d = gendict(r.keys, r.g);
        ASSERT_EQ(geomof(d.fwd).nlevels, r.nlevels) << r.name;
        runresult res = d.run("");
        EXPECT_EQ(res.out, fullrun(r.errs)) << r.name;
        EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(d.expected())) << r.name;
    }
}

// The header's reserved words and the whole element-number table are
// copied, whatever they hold.
TEST(buildrevidx, copiesheaderandtable) {
    revdict d = gendict(13, {20, 4});
    for (size_t off : {4, 12, 16, 20})
        put32le(d.fwd.data() + off, 0xA5A50000u + uint32_t(off));
    d.fwd += "trailing bytes after the table";
    ASSERT_EQ(savefile(d.fwdpath().c_str(), d.fwd), 0);
    ASSERT_EQ(d.run("").status, 0);
    const std::string built = d.file("db110000.idx");
    EXPECT_EQ(hexof(built.substr(0, 72)), hexof(d.fwd.substr(0, 72)));
    EXPECT_EQ(hexof(built), hexof(d.expected()));
}

// STEP3 alone from a work file shorter than the index: the slots and pages
// past the last line are empty, and an inner page ends at the first child
// whose last slot is empty.
TEST(buildrevidx, fewerlinesthankeys) {
    revdict d = gendict(40, {20, 4}); // leaf 10 pages, then 3, then 1
    ASSERT_EQ(geomof(d.fwd).nlevels, 3u);
    const std::vector<std::string> all = sorted(d.lines());
    const std::vector<std::string> some(all.begin(), all.begin() + 17);
    d.work.write("work2.tmp", joined(some));
    runresult r = d.run("3");
    EXPECT_EQ(r.out, banner + step3msg + mademsg + donemsg);
    EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(expectindex(d.fwd, some)));
}

TEST(buildrevidx, malformedlines) {
    revdict d = gendict(5, {20, 4});
    d.work.write("work2.tmp", "82a0 38000000x01000000\n"   // no blank before the count
                              "82a2 3c0000000 4000000\n"   // a digit too many: both checks fail
                              "82a4zz 40000000 01000000\n" // no hex: 0xFF per bad digit
                              "82a6 44000000 01000000");   // no line end at the end
    runresult r = d.run("3");
    EXPECT_EQ(r.out, banner + step3msg + lineerr + lineerr + lineerr + lineerr + mademsg + donemsg);
    const std::string built = d.file("db110000.idx");
    const geom g = geomof(built);
    const uint64_t leaf = levelpos(g, g.nlevels - 1);
    auto item = [&](int i) { return hexof(built.substr(leaf + i * g.itemsize, g.itemsize)); };
    auto want = [](const std::string &key, const std::string &rest) {
        std::string k = h(key);
        k.resize(20, '\0');
        return hexof(k + h(rest));
    };
    EXPECT_EQ(item(0), want("82a0", "38000000 01000000"));
    EXPECT_EQ(item(1), want("82a2", "3c000000 ff400000")) << "the stray blank is a bad pair";
    EXPECT_EQ(item(2), want("82a4ffff", "40000000 01000000"));
    EXPECT_EQ(item(3), want("82a6", "44000000 01000000"));
}

TEST(buildrevidx, nostep) {
    revdict d = edgedict();
    runresult r = d.run("4");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner + donemsg);
    for (const char *left : {"work1.tmp", "work2.tmp", "db110000.idx"})
        EXPECT_FALSE(d.has(left)) << left;
}

// ---------------------------------------------------------------- the sort

// Lines that probe the C locale's order: a line that begins another, bytes
// below the newline and the blank, high bytes, NUL, repeats, empty lines.
std::string probelines() {
    std::string s;
    const char *lines[] = {"82a0 00000000 01000000",
                           "82a0",
                           "82a",
                           "",
                           "82a0 0000",
                           "\x01",
                           "a\x01",
                           "a",
                           "a b",
                           "a\tb",
                           "\xff\xfe",
                           "\x80",
                           "82a0 00000000 01000000",
                           "",
                           "~"};
    for (const char *l : lines)
        s += std::string(l) + "\n";
    s += std::string("nul\0inside\n", 11) + std::string("nul\n", 4);
    for (int i = 0; i < 300; i++)
        s += std::to_string(i * 7919 % 1000) + (i % 3 ? " x\n" : "\n");
    return s;
}

// The host's sort in the C locale, as the builder once ran it: the oracle.
std::string csort(const tempdir &t, const std::string &lines) {
    const std::string in = t.write("sort-in", lines);
    runresult r = runprogram("/bin/sh", {"-c", "LC_ALL=C exec sort \"$0\"", in});
    EXPECT_EQ(r.status, 0);
    return r.out;
}

// STEP2 sorts in the program, byte for byte as the C locale's sort, in
// memory and through spilled runs, with no sort command anywhere on the path
// (a "sort" that would run leaves a mark).
TEST(buildrevidx, sortsasthelocale) {
    revdict d = edgedict();
    tempdir oracle;
    d.work.write("sort", "#!/bin/sh\ntouch wrongsort\n");
    chmod(d.wpath("sort").c_str(), 0755);
    struct row {
        const char *name;
        std::string lines;
    } rows[] = {{"probe lines", probelines()}, {"the builder's own list", joined(d.lines())}};
    for (const row &r : rows) {
        const std::string want = csort(oracle, r.lines);
        d.work.write("work1.tmp", r.lines);
        runresult two = d.run("2", {{"PATH", ".:" + d.work.path()}});
        EXPECT_EQ(two.out, banner + step2msg + donemsg) << r.name;
        EXPECT_TRUE(d.file("work2.tmp") == want) << r.name;
        // The smallest store, and one that holds the list a byte at a time
        // (the program's own budget sorts two bytes at a time).
        for (size_t bytes : {size_t(4096), size_t(4) << 20}) {
            budget b(bytes);
            d.work.write("work1.tmp", r.lines);
            EXPECT_EQ(d.inproc(2), banner + step2msg + donemsg) << r.name << bytes;
            EXPECT_TRUE(d.file("work2.tmp") == want) << r.name << bytes;
        }
        EXPECT_EQ(d.left(), (std::vector<std::string>{"sort", "work2.tmp"})) << r.name;
    }
}

TEST(buildrevidx, sortfailures) {
    struct row {
        const char *name;
        const char *work1; // null: none
    } rows[] = {
        {"no work1.tmp", nullptr},
        // The sorted file would end in a newline: not the list's size.
        {"a last line without its newline", "82a0 00000000 01000000\n82a2 04000000 01000000"},
    };
    // A sort that fails leaves the work files as they were: the list that
    // STEP1 finished, and the sorted list of an earlier STEP2.
    for (const row &r : rows) {
        revdict d = edgedict();
        d.work.write("db110000.idx", "the index that was there");
        d.work.write("work2.tmp", "a stale sorted list\n");
        if (r.work1) d.work.write("work1.tmp", r.work1);
        runresult two = d.run("2");
        EXPECT_EQ(two.status, 2) << r.name;
        EXPECT_EQ(two.out, banner + step2msg + sortfail) << r.name;
        std::vector<std::string> want = {"db110000.idx", "work2.tmp"};
        if (r.work1) want.insert(want.begin() + 1, "work1.tmp");
        EXPECT_EQ(d.left(), want) << r.name;
        EXPECT_EQ(d.file("db110000.idx"), "the index that was there") << r.name;
        EXPECT_EQ(d.file("work2.tmp"), "a stale sorted list\n") << r.name;
        if (r.work1) {
            EXPECT_EQ(d.file("work1.tmp"), r.work1) << r.name;
        }
    }
}

// The whole build at a budget that spills the list: the same index as in
// memory, and no scratch file left.
TEST(buildrevidx, spilledbuild) {
    struct row {
        const char *name;
        int keys;
        idxgeom g;
    } rows[] = {
        {"cut keys from text and headwords", 150, {20, 4}},
        {"many items per page", 300, {20, 32}},
        {"short key field", 120, {8, 4}},
    };
    for (const row &r : rows) {
        revdict d = gendict(r.keys, r.g);
        budget b(4096);
        EXPECT_EQ(d.inproc(0), fullrun()) << r.name;
        EXPECT_EQ(hexof(d.file("db110000.idx")), hexof(d.expected())) << r.name;
        EXPECT_EQ(d.left(), std::vector<std::string>{"db110000.idx"}) << r.name;
    }
}

// ---------------------------------------------------------------- one build at a time

// While a build holds the directory, another refuses at once and changes
// nothing there; afterwards the lock is gone and builds run again.
TEST(buildrevidx, secondbuildrefuses) {
    // The lock taken here is this host's; a Windows build locks its own way
    // (its unit tests check that).
    if (windowsbin()) GTEST_SKIP() << "the lock of another system";
    revdict d = gendict(13, {20, 4});
    d.work.write("db110000.idx", "the index that was there");
    d.work.write("work1.tmp", "a list\n");
    d.work.write("work2.tmp", "a sorted list\n");
    {
        dirlock other;
        ASSERT_EQ(other.take(d.wpath("work.lock")), dirlock::held);
        for (const char *step : {"", "1", "2", "3"}) {
            runresult r = d.run(step);
            EXPECT_EQ(r.status, 2) << step;
            EXPECT_EQ(r.out, banner + lockbusy) << "-f" << step;
            EXPECT_EQ(d.left(), (std::vector<std::string>{"db110000.idx", "work.lock", "work1.tmp",
                                                          "work2.tmp"}))
                << "-f" << step;
            EXPECT_EQ(d.file("db110000.idx"), "the index that was there");
            EXPECT_EQ(d.file("work1.tmp"), "a list\n");
            EXPECT_EQ(d.file("work2.tmp"), "a sorted list\n");
        }
        EXPECT_EQ(d.run("4").out, banner + donemsg) << "no step, nothing to hold";
    }
    EXPECT_EQ(d.run("").out, fullrun());
    EXPECT_EQ(d.left(), std::vector<std::string>{"db110000.idx"});
    // A lock file that a killed build left behind holds nobody back.
    d.work.write("work.lock", "");
    EXPECT_EQ(d.run("").out, fullrun());
    EXPECT_EQ(d.left(), std::vector<std::string>{"db110000.idx"});
}

// A build that holds the directory removes what killed builds left under
// temporary names (their index, lists and sort runs): their owners are gone,
// since a live one would hold the lock. Other names stay, and so does
// everything while another build holds the lock.
TEST(buildrevidx, stalefilesgo) {
    if (windowsbin()) GTEST_SKIP() << "the lock of another system";
    revdict d = gendict(13, {20, 4});
    const std::vector<std::string> stale = {"db110000.idx.Ab3xY9", "work1.tmp.x9Y8z7",
                                            "work2.tmp.000000", "work2.tmp.q1w2e3"};
    const std::vector<std::string> others = {"db110000.idx.old", "notes.txt", "work1.tmp.bak",
                                             "work2.tmp.q1w2e"};
    auto prepare = [&] {
        for (const std::string &n : d.left())
            fs::remove(d.wpath(n));
        for (const std::string &n : stale)
            d.work.write(n, "a killed build's");
        for (const std::string &n : others)
            d.work.write(n, "the user's");
    };
    auto with = [&](std::vector<std::string> names, const std::vector<std::string> &more) {
        names.insert(names.end(), more.begin(), more.end());
        std::sort(names.begin(), names.end());
        return names;
    };
    prepare();
    {
        dirlock other;
        ASSERT_EQ(other.take(d.wpath("work.lock")), dirlock::held);
        EXPECT_EQ(d.run("").out, banner + lockbusy);
        EXPECT_EQ(d.left(), with(with(stale, others), {"work.lock"}));
    }
    prepare();
    EXPECT_EQ(d.run("4").out, banner + donemsg) << "no step holds nothing";
    EXPECT_EQ(d.left(), with(stale, others));
    const std::string list = joined(d.lines());
    struct row {
        const char *step;
        std::vector<std::string> made;
    } rows[] = {{"", {"db110000.idx"}},
                {"1", {"work1.tmp"}},
                {"2", {"work2.tmp"}},
                {"3", {"db110000.idx"}}};
    for (const row &r : rows) {
        prepare();
        if (*r.step == '2') d.work.write("work1.tmp", list);
        if (*r.step == '3') d.work.write("work2.tmp", joined(sorted(d.lines())));
        EXPECT_EQ(d.run(r.step).status, 0) << "-f" << r.step;
        EXPECT_EQ(d.left(), with(r.made, others)) << "-f" << r.step;
    }
}

// ---------------------------------------------------------------- failures

TEST(buildrevidx, failures) {
    {
        SCOPED_TRACE("a key's first element has no record");
        fixdict f;
        f.geom = {20, 4};
        f.pages = {{{"かな", {"かな"}, "かな\n"}}};
        f.rawkeys["たちつてとなにぬねのは"] = {99};
        revdict d(f, {});
        // The list of an earlier STEP1 is finished work: it stays.
        d.work.write("work1.tmp", "an older list\n");
        for (const char *step : {"", "1"}) {
            runresult r = d.run(step);
            EXPECT_EQ(r.status, 2) << "-f" << step;
            EXPECT_EQ(r.out, banner + step1msg + listfail) << "-f" << step;
            EXPECT_EQ(d.left(), std::vector<std::string>{"work1.tmp"}) << "-f" << step;
            EXPECT_EQ(d.file("work1.tmp"), "an older list\n") << "-f" << step;
        }
    }
    {
        SCOPED_TRACE("the entry text cannot be read");
        fixdict f;
        f.geom = {20, 4};
        f.pages = {{{"見出し", {"たちつてとなにぬねのは"}, "タチ\n"}}};
        f.rawpages[1] = "";
        revdict d(f, {});
        runresult r = d.run("1");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, banner + step1msg + listfail);
        EXPECT_TRUE(d.left().empty());
    }
    {
        SCOPED_TRACE("a header whose leaf level runs past the end of the file");
        revdict d = gendict(5, {20, 4});
        put32le(d.fwd.data() + 48 + 4 * 1, 70000); // levelpages[1], the leaf level
        ASSERT_EQ(savefile(d.fwdpath().c_str(), d.fwd), 0);
        d.work.write("work2.tmp", "82a0 00000000 01000000\n");
        runresult r = d.run("3");
        // The reader says so when it opens the file, and the build again.
        const std::string damaged = "kotomaru: インデックスファイルヘッダーが読めません\n";
        EXPECT_EQ(r.out, damaged + banner + step3msg + damaged);
        EXPECT_EQ(d.left(), std::vector<std::string>{"work2.tmp"});
    }
    revdict d = gendict(40, {20, 4});
    {
        SCOPED_TRACE("STEP3 alone without work2.tmp");
        runresult r = d.run("3");
        EXPECT_EQ(r.out, banner + step3msg + open2fail);
        EXPECT_TRUE(d.left().empty());
    }
    {
        SCOPED_TRACE("no file can be made in the directory (it has been removed)");
        const std::string gone = d.work.path() + "/gone";
        // (Windows removes no directory that a program works in.)
        for (const char *step :
             windowsbin() ? std::vector<const char *>{} : std::vector<const char *>{"", "1"}) {
            fs::create_directory(gone);
            runresult r =
                runprogram("/bin/sh", {"-c", "cd \"$0\" && rmdir \"$PWD\" && exec \"$@\"", gone,
                                       testbin(), d.opt(), std::string("-f") + step});
            // The whole build writes nothing before its index.
            EXPECT_EQ(masked(r.out), *step ? banner + step1msg + open1fail
                                           : banner + step1msg + step2msg + step3msg + createfail)
                << "-f" << step;
        }
    }
    d.work.write("db110000.idx", "the index that was there");
    d.work.write("work2.tmp", joined(sorted(d.lines())));
    {
        SCOPED_TRACE("the new file cannot be made");
        EXPECT_EQ(d.inproc(3, "nodir/db110000.idx"),
                  banner + step3msg +
                      "kotomaru: インデックスファイル nodir/db110000.idx が新規作成できません\n");
    }
    {
        SCOPED_TRACE("a directory in the index's place");
        fs::create_directory(d.wpath("db110000.idx.dir"));
        revdict e = gendict(13, {20, 4});
        fs::create_directory(e.wpath("db110000.idx"));
        EXPECT_EQ(e.run("").out, fullrun().substr(0, fullrun().find(mademsg)) + createfail);
        EXPECT_EQ(e.left(), std::vector<std::string>{"db110000.idx"});
        EXPECT_TRUE(fs::is_directory(e.wpath("db110000.idx")));
        fs::remove(d.wpath("db110000.idx.dir"));
    }
    // Nothing of the failed builds is lost or left over.
    EXPECT_EQ(d.file("db110000.idx"), "the index that was there");
    EXPECT_EQ(d.left(), (std::vector<std::string>{"db110000.idx", "work2.tmp"}));
}

// A write that fails part-way (the file-size limit, as a full disk) ends the
// step with its message, whatever step it is; nothing partial is left under
// a final name, and the files that were there stay as they were. The limit's
// signal does not end the program.
TEST(buildrevidx, writefailures) {
    if (windowsbin()) GTEST_SKIP() << "no file-size limit on Windows";
    revdict d = gendict(120, {20, 4});
    const std::string list = joined(d.lines()), sortedlist = joined(sorted(d.lines()));
    ASSERT_GT(list.size(), 2048u) << "the limit must fall inside the list";
    ASSERT_GT(d.fwd.size(), 2048u) << "and inside the new index";
    struct row {
        const char *name, *step;
        bool haswork1, haswork2;
        std::string out;
        std::vector<std::string> left;
    } rows[] = {
        {"STEP1 alone", "1", false, false, banner + step1msg + write1fail, {"db110000.idx"}},
        {"STEP1 alone: the list of an earlier STEP1 stays",
         "1",
         true,
         false,
         banner + step1msg + write1fail,
         {"db110000.idx", "work1.tmp"}},
        {"STEP2 alone: the list it sorts stays",
         "2",
         true,
         false,
         banner + step2msg + sortfail,
         {"db110000.idx", "work1.tmp"}},
        {"STEP3 alone: its list stays for another STEP3",
         "3",
         false,
         true,
         banner + step3msg + createfail,
         {"db110000.idx", "work2.tmp"}},
        {"the whole build",
         "",
         false,
         false,
         banner + step1msg + step2msg + step3msg + createfail,
         {"db110000.idx"}},
        {"the whole build: the work files of the steps alone stay",
         "",
         true,
         true,
         banner + step1msg + step2msg + step3msg + createfail,
         {"db110000.idx", "work1.tmp", "work2.tmp"}},
    };
    for (const row &r : rows) {
        for (const std::string &n : d.left())
            fs::remove(d.wpath(n));
        d.work.write("db110000.idx", "the index that was there");
        if (r.haswork1) d.work.write("work1.tmp", list);
        if (r.haswork2) d.work.write("work2.tmp", sortedlist);
        runresult res = d.limited(r.step, 4);
        EXPECT_EQ(res.status, 2) << r.name;
        EXPECT_EQ(res.out, r.out) << r.name;
        EXPECT_EQ(d.left(), r.left) << r.name;
        EXPECT_EQ(d.file("db110000.idx"), "the index that was there") << r.name;
        if (r.haswork1) {
            EXPECT_TRUE(d.file("work1.tmp") == list) << r.name;
        }
        if (r.haswork2) {
            EXPECT_TRUE(d.file("work2.tmp") == sortedlist) << r.name;
        }
    }
}

// A forward index that is cut short once it is open (a copy that another
// program is still writing, say): STEP1 says so and fails, whichever piece
// is gone, and the work files of earlier steps stay as they were.
TEST(buildrevidx, forwardcutshort) {
    revdict d = gendict(150, {20, 4});
    const geom g = geomof(d.fwd);
    const uint64_t leaf = levelpos(g, g.nlevels - 1);
    const std::string list = joined(d.lines()), sortedlist = joined(sorted(d.lines()));
    struct row {
        const char *name;
        uint64_t size;
        std::string out;
    } rows[] = {
        // (The index's reader says its file is cut short where a list runs
        // past its end.)
        {"the element-number table", g.lsttab + 8, banner + step1msg + headerfail + listfail},
        {"the last leaf page", g.lsttab - g.pagesize / 2, banner + step1msg + headerfail},
        {"every leaf page", leaf, banner + step1msg + headerfail},
    };
    for (const row &r : rows) {
        for (int step : {0, 1}) {
            SCOPED_TRACE(std::string(r.name) + ", -f" + std::to_string(step));
            for (const std::string &n : d.left())
                fs::remove(d.wpath(n));
            d.work.write("work1.tmp", list);
            d.work.write("work2.tmp", sortedlist);
            ASSERT_EQ(savefile(d.fwdpath().c_str(), d.fwd), 0);
            {
                incwd cwd(d.work.path());
                ASSERT_EQ(idxopen(rs.idx, d.fwdpath().c_str()), 0);
                idxlist(rs.idx, &rs.lst, nullptr);
                ASSERT_EQ(lstopen(rs.lst, (d.dict.path() + "/list/d100000.lst").c_str()), 0);
                ASSERT_EQ(datopen(rs.dat, (d.dict.path() + "/data/dh01.dat").c_str()), 0);
                fs::resize_file(d.fwdpath(), r.size);
                int rc = 0;
                EXPECT_EQ(masked(capture([&] { rc = buildrevidx(rs, "db110000.idx", step); })),
                          r.out);
                EXPECT_EQ(rc, -1);
                resetall();
            }
            EXPECT_EQ(d.left(), (std::vector<std::string>{"work1.tmp", "work2.tmp"}));
            EXPECT_TRUE(d.file("work1.tmp") == list);
            EXPECT_TRUE(d.file("work2.tmp") == sortedlist);
        }
    }
    ASSERT_EQ(savefile(d.fwdpath().c_str(), d.fwd), 0);
}

// The whole build's spilled runs under the limit: a run that cannot be
// written stops STEP1, a merged one STEP2; no scratch file is left.
TEST(buildrevidx, spillfailures) {
    revdict d = gendict(400, {20, 4}); // more runs than one pass merges
    budget b(4096);
    struct row {
        const char *name;
        rlim_t limit;
        std::string out;
    } rows[] = {
        {"no run fits", 300, banner + step1msg + write1fail},
        {"every run fits, not a merged one", 2000, banner + step1msg + step2msg + sortfail},
    };
    for (const row &r : rows) {
        std::fflush(stdout);
        EXPECT_EXIT(
            {
                struct rlimit lim {};
                lim.rlim_cur = lim.rlim_max = r.limit;
                setrlimit(RLIMIT_FSIZE, &lim);
                std::exit(d.inproc(0) == r.out ? 0 : 3);
            },
            testing::ExitedWithCode(0), "")
            << r.name;
        EXPECT_TRUE(d.left().empty()) << r.name;
    }
}

// Ctrl-C (and the signals taken as it) during a build ends the run after
// removing every file the build had not finished: STEP1's list, the sort's
// runs, the new index. Whenever it comes, each file under its own name is
// the one that was there or a complete new one, and STEP3 alone keeps its
// list unless it made the index.
TEST(buildrevidx, interrupt) {
    revdict d = gendict(150, {20, 4});
    const std::string list = joined(d.lines()), sortedlist = joined(sorted(d.lines()));
    const std::string old = "the index that was there", built = d.expected();
    incwd cwd(d.work.path());
    struct row {
        int step;
        size_t budget;
    } rows[] = {{0, 0}, {0, 4096}, {1, 0}, {2, 4096}, {3, 0}};
    for (const row &r : rows) {
        budget b(r.budget);
        // 0: the flag is up before the build starts; else the signal comes
        // after that many microseconds.
        for (long usec : {0L, 100L, 500L, 2000L, 10000L}) {
            SCOPED_TRACE("step " + std::to_string(r.step) + " budget " + std::to_string(r.budget) +
                         " after " + std::to_string(usec) + " us");
            for (const std::string &n : d.left())
                fs::remove(d.wpath(n));
            d.work.write("db110000.idx", old);
            if (r.step == 2) d.work.write("work1.tmp", list);
            if (r.step == 3) d.work.write("work2.tmp", sortedlist);
            if (r.step != 2) {
                ASSERT_EQ(idxopen(rs.idx, d.fwdpath().c_str()), 0);
                idxlist(rs.idx, &rs.lst, nullptr);
            }
            ASSERT_EQ(lstopen(rs.lst, (d.dict.path() + "/list/d100000.lst").c_str()), 0);
            ASSERT_EQ(datopen(rs.dat, (d.dict.path() + "/data/dh01.dat").c_str()), 0);
            runinterrupted([&] { buildrevidx(rs, "db110000.idx", r.step); }, usec);
            resetall();
            const std::map<std::string, std::vector<std::string>> may = {
                {"db110000.idx", {old, built}}, {"work1.tmp", {list}}, {"work2.tmp", {sortedlist}}};
            for (const std::string &n : d.left()) {
                auto it = may.find(n);
                ASSERT_TRUE(it != may.end()) << n << " left";
                const std::string bytes = d.file(n);
                EXPECT_TRUE(std::find(it->second.begin(), it->second.end(), bytes) !=
                            it->second.end())
                    << n << " is neither the old file nor a complete new one";
            }
            const bool made = d.file("db110000.idx") == built;
            if (r.step == 3) {
                EXPECT_NE(made, d.has("work2.tmp"));
            }
            if (r.step == 0) {
                EXPECT_FALSE(d.has("work1.tmp") || d.has("work2.tmp"));
            }
            if (usec == 0 && r.step != 2) {
                EXPECT_FALSE(made) << "stopped at its first safe point";
            }
        }
    }
}

// A STEP1 killed part-way (no chance to clean up) leaves its unfinished list
// under a temporary name only: never a work1.tmp that a later STEP2 and
// STEP3 would take for the whole list.
TEST(buildrevidx, killedstep1leavesnolist) {
    // A build that finishes before it is seen is tried again, on a larger
    // dictionary each time, so that a fast or a loaded machine both catch it.
    int caught = 0;
    for (int keys = 6000, attempt = 0; attempt < 8 && caught == 0; attempt++) {
        if (attempt > 0 && attempt % 2 == 0) keys *= 2;
        revdict d = gendict(keys, {20, 32});
        for (const std::string &n : d.left())
            fs::remove(d.wpath(n));
        std::string prog = testbin(), opt = d.opt(), step = "-f1";
        char *argv[] = {prog.data(), opt.data(), step.data(), nullptr};
        char *envp[] = {nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        {
            incwd cwd(d.work.path());
            ASSERT_EQ(posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, envp), 0);
        }
        posix_spawn_file_actions_destroy(&fa);
        // Killed as soon as its list is being written: stopped while the
        // directory is looked at, so that a loaded machine's build cannot
        // run past the look before the kill.
        bool seen = false, ended = false;
        int status = 0;
        while (!seen && !ended) {
            kill(pid, SIGSTOP);
            if (waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
                ended = true; // it finished first
                break;
            }
            for (const std::string &n : d.left())
                if (n.rfind("work1.tmp.", 0) == 0) seen = true;
            if (seen) {
                kill(pid, SIGKILL);
                kill(pid, SIGCONT);
                break;
            }
            kill(pid, SIGCONT);
            usleep(500);
        }
        if (!seen) continue;
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) continue; // it finished first after all
        caught++;
        EXPECT_FALSE(d.has("work1.tmp"));
        EXPECT_EQ(d.run("2").out, banner + step2msg + sortfail);
        // The next build that holds the directory removed the dead one's list.
        for (const std::string &n : d.left())
            EXPECT_NE(n.rfind("work1.tmp.", 0), 0u) << n << " left";
        EXPECT_EQ(d.run("3").out, banner + step3msg + open2fail);
        EXPECT_FALSE(d.has("db110000.idx"));
    }
    EXPECT_GT(caught, 0) << "STEP1 ran too fast to be caught part-way";
}

// ---------------------------------------------------------------- end to end

// Once the built file is in an index directory of the dictionary path, a
// term with a leading asterisk finds words by their endings, even endings
// that lie beyond the cut forward key.
TEST(buildrevidx, suffixsearch) {
    revdict d = edgedict();
    ASSERT_EQ(d.run("").status, 0);
    fs::copy_file(d.wpath("db110000.idx"), d.dict.path() + "/index/db110000.idx");
    auto shown = [&](int i) { return d.b.texts[size_t(i)] + "\n"; };
    struct row {
        const char *term;
        std::string want;
    } rows[] = {
        {"*しす", shown(1)},
        {"*ぬねの", shown(4) + shown(5)},
        {"*な", shown(0) + shown(8)},
        {"*だ", shown(9)},
        {"*ぞ", ""},
    };
    for (const row &r : rows) {
        runresult res = runkotomaru({d.opt(), r.term});
        EXPECT_EQ(res.status, 0) << r.term;
        EXPECT_EQ(res.out, r.want) << r.term;
    }
}

} // namespace
