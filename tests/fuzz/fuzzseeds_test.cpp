// Runs every fuzz harness once over its seed inputs and over damaged copies
// of them (headers cut at every length, header words set to 0, 0xFFFFFFFF
// and 0x7FFFFFFF): nothing may crash, hang or trip the sanitizers, and every
// reader is closed afterwards. The harnesses' own checks (the compiler's
// files open and find its entries; no options leave settings out of range)
// run with them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// The harness bodies and seeds are shared with the libFuzzer targets.
#include "../../fuzz/harness.cpp"
#include "../../fuzz/parsers.cpp"
#include "../../fuzz/seeds.cpp"
#include "support/testutil.h"

namespace {

// Standard output to /dev/null for the life of the object (the harnesses
// print reports and dumps), then back to where it went.
class quietstdout {
  public:
    quietstdout() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int fd = ::open("/dev/null", O_WRONLY);
        ::dup2(fd, 1);
        ::close(fd);
    }
    ~quietstdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    quietstdout(const quietstdout &) = delete;
    quietstdout &operator=(const quietstdout &) = delete;

  private:
    int saved_;
};

// The seed cut at every length up to a little past the damaged area, and
// with each 32-bit word of that area (at even offsets, so that fields at
// offsets like 42 are hit whole) set to each extreme value.
std::vector<std::string> damaged(const std::string &seed, const fuzztarget &t) {
    std::vector<std::string> out;
    size_t end = std::min(seed.size(), t.hdroff + t.hdrlen);
    for (size_t len = 0; len <= end + 8 && len < seed.size(); len++)
        out.push_back(seed.substr(0, len));
    for (size_t off = t.hdroff; off + 4 <= end; off += 2)
        for (uint32_t v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
            std::string d = seed;
            put32le(d.data() + off, v);
            out.push_back(d);
        }
    return out;
}

void run(const fuzztarget &t, const std::string &in) {
    t.run(reinterpret_cast<const uint8_t *>(in.data()), in.size());
}

class fuzzseeds_test : public ::testing::TestWithParam<std::string> {};

TEST_P(fuzzseeds_test, seedsanddamagedcopies) {
    loadgaiji();
    const fuzztarget *t = fuzzfind(GetParam());
    ASSERT_NE(t, nullptr);
    std::vector<std::string> seeds = fuzzseeds(t->name);
    ASSERT_FALSE(seeds.empty());
    size_t runs = 0;
    {
        quietstdout q;
        run(*t, "");
        for (const std::string &s : seeds) {
            run(*t, s);
            for (const std::string &d : damaged(s, *t)) {
                run(*t, d);
                runs++;
            }
        }
    }
    EXPECT_GT(runs, seeds.size());
    // The harness put back what it changed.
    EXPECT_EQ(settings.kcode, kcodesjis);
    EXPECT_FALSE(settings.gaijifile.has_value());
}

// Every file kind of the reader table has a fuzz target of its name.
TEST(fuzzseeds, everyfilekindisfuzzed) {
    for (const readerkind &k : readerkinds())
        EXPECT_NE(fuzzfind(k.name), nullptr) << k.name;
}

std::vector<std::string> targetnames() {
    std::vector<std::string> v;
    for (size_t i = 0; i < fuzztargetcount; i++)
        v.push_back(fuzztargets[i].name);
    return v;
}

INSTANTIATE_TEST_SUITE_P(all, fuzzseeds_test, ::testing::ValuesIn(targetnames()),
                         [](const auto &info) { return info.param; });

// The seeds are what the writers make, so the readers accept them: each
// seed opens (the damaged copies above then start from a file that works).
TEST(fuzzseeds, seedsopen) {
    quietstdout q;
    readerset rs;
    for (const char *name : {"idx", "lst", "dat", "dn", "sls", "dhlink"}) {
        const readerkind *k = readerkindof(name);
        ASSERT_NE(k, nullptr) << name;
        for (const std::string &s : fuzzseeds(name)) {
            if (s.empty()) continue;
            std::string p = writeinput("in", reinterpret_cast<const uint8_t *>(s.data()), s.size());
            EXPECT_EQ(k->open(rs, p.c_str()), 0) << name;
            k->close(rs);
        }
    }
}

// The link display seeds resolve marks, so the fuzzer starts from inputs
// that reach the DHLINK tables and the multimedia files.
TEST(fuzzseeds, linkseedsprintreferences) {
    loadgaiji();
    std::string in = fuzzseeds("links").front();
    std::string out =
        capture([&] { fuzzlinks(reinterpret_cast<const uint8_t *>(in.data()), in.size()); });
    EXPECT_NE(out.find("multim/movie/12345678.mov"), std::string::npos) << out;
    EXPECT_NE(out.find("multim/use/ABCD.fif"), std::string::npos) << out;
}

// The search seeds find their keys: entries print from the text file.
TEST(fuzzseeds, searchseedsfindentries) {
    std::string in = fuzzseeds("search").front();
    std::string out =
        capture([&] { fuzzsearch(reinterpret_cast<const uint8_t *>(in.data()), in.size()); });
    EXPECT_NE(out.find("X\nY\n"), std::string::npos) << out;
    EXPECT_NE(out.find(h("82A0 82A2 0A")), std::string::npos) << out;
}

// The compiler's seeds get through its parser to the layout and the readers:
// the files it would write are there, the kanji dictionary's too.
TEST(fuzzseeds, compilerseedsreachthelayout) {
    quietstdout q;
    const std::string mk = scratchdir() + "/mk/";
    struct row {
        const char *target;
        std::vector<std::string> files;
    } rows[] = {
        {"source", {"data/dh01.dat", "index/db100000.idx", "index/db300000.idx", "list/dl320.sls"}},
        {"edict", {"data/dh01.dat", "index/db100000.idx", "index/db700000.idx"}},
        {"kanjidic", {"data/dh02.dat", "index/db300000.idx", "index/dn310000.idx"}},
    };
    for (const row &r : rows) {
        std::filesystem::remove_all(mk);
        std::string in = fuzzseeds(r.target).front();
        fuzzfind(r.target)->run(reinterpret_cast<const uint8_t *>(in.data()), in.size());
        for (const std::string &f : r.files)
            EXPECT_TRUE(std::filesystem::exists(mk + f)) << r.target << ": " << f;
    }
}

// The options harness outlives the usage text and the lists: progexit goes
// through the installed function, after the output is flushed, and the
// harness puts the default settings back.
TEST(fuzzseeds, optionsharnessoutlivestheexits) {
    struct row {
        std::vector<std::string> words;
        const char *shown;
    } rows[] = {
        {{"", "-m7"}, "《メニュー一覧》"},
        {{"", "-i2"}, "《検索インデックス一覧》"},
        {{"", "-q"}, "使用法: kotomaru"},
        {{"-v -w"}, "環境変数 KOTOMARU にエラーがあります(-w)"},
        {{"-v", "-zp"}, "     verbose: TRUE"},
    };
    for (const row &r : rows) {
        std::string in = words(r.words);
        std::string out =
            capture([&] { fuzzoptions(reinterpret_cast<const uint8_t *>(in.data()), in.size()); });
        EXPECT_NE(out.find(r.shown), std::string::npos) << r.shown << "\n" << out;
        EXPECT_FALSE(settings.verbose);
        EXPECT_EQ(std::getenv("KOTOMARU"), nullptr);
    }
}

} // namespace
