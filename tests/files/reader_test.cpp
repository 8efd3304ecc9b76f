// What every reader refuses at opening: a file that is not a regular file
// (a FIFO, a directory, a device) gives the kind's cannot-be-opened message
// at once, and the reader stays closed; a whole search with a FIFO for one
// of its files ends with that message. A file of every kind cut short is
// damage: the kind's message and the failure status.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include <unistd.h>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "files/reader.h"
#include "files/readers.h"
#include "support/dictfixture.h"
#include "support/kanjifixture.h"
#include "support/testutil.h"

namespace {

// Each file kind of the table as its reader's messages name it: a kind
// added to the table without a row here fails the test.
const std::map<std::string, std::string> msgkinds = {
    {"idx", "インデックス"},  {"lst", "LST"}, {"dat", "DAT"},       {"inf", "INF"},
    {"dn", "DNインデックス"}, {"sls", "SLS"}, {"dhlink", "DHLINK"}, {"fts", "全文インデックス"},
};

} // namespace

TEST(reader, refusesfilesthatarenotregular) {
    tempdir t;
    fifofile fifo(t.path() + "/fifo");
    const std::string places[] = {fifo.path(), t.path(), "/dev/null"};
    readerset rs;
    for (const readerkind &k : readerkinds()) {
        ASSERT_EQ(msgkinds.count(k.name), 1u) << k.name;
        const std::string &kind = msgkinds.at(k.name);
        for (const std::string &p : places) {
            int rc = 0;
            const std::string out = capture([&] { rc = k.open(rs, p.c_str()); });
            EXPECT_EQ(out, "kotomaru: " + kind + "ファイル " + p + " がオープンできません\n")
                << k.name << " " << p;
            EXPECT_EQ(rc, -1) << k.name << " " << p;
            EXPECT_FALSE(k.isopen(rs)) << k.name << " " << p;
            EXPECT_EQ(k.close(rs), -1) << k.name << " " << p << ": left closed";
        }
    }
}

TEST(reader, searchwithafifoforafile) {
    // The word search finds the FIFO where its file should be, as a file,
    // and its reader refuses it: nothing waits for a writer. (Windows has
    // no FIFOs; wine shows the host's as no file at all.)
    if (windowsbin()) GTEST_SKIP() << "no FIFOs on Windows";
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "love\n"}}};
    const struct {
        const char *file;
        const char *kind;
    } rows[] = {
        {"index/db100000.idx", "インデックス"},
        {"list/d100000.lst", "LST"},
        {"data/dh01.dat", "DAT"},
    };
    for (const auto &r : rows) {
        tempdir t;
        writedict(t, d);
        const std::string path = t.path() + "/" + r.file;
        std::remove(path.c_str());
        fifofile fifo(path);
        const runresult res = runkotomaru({"-d" + t.path(), "ai"});
        EXPECT_EQ(res.out, "kotomaru: " + std::string(r.kind) + "ファイル " + path +
                               " がオープンできません\n")
            << r.file;
    }
}

TEST(reader, truncatedfiles) {
    // Each kind's file of a small dictionary cut a few bytes after its
    // header (within the directory, the records, the pages or the items
    // that the header counts; a table of links inside a record): a search
    // that opens it says the file is damaged, once, and ends with the
    // failure status; what it reads of the other files is shown.
    fixdict d;
    d.pages = {{{"あい", {"あい"}, "あい【愛】\n{DA:1}心。\n"}, {"あお", {"あお"}, "あお\n"}}};
    d.tables = {{1, {"FIG1", "FIG2"}}};
    d.media = {"multim/fractal/FIG1.fif"};
    fixkanjidict k;
    k.kanji = {{"愛", {"あい"}, 13, 76}, {"一", {"いち"}, 1, 1}};
    k.radstrokes = {{1, 1}, {76, 4}};
    const struct {
        const char *kind, *file;
        size_t keep; // bytes kept
        bool kanji;
        std::vector<std::string> args;
    } rows[] = {
        {"idx", "index/db100000.idx", 72 + 10, false, {"ai"}},
        {"lst", "list/d100000.lst", 54 + 10, false, {"ai"}},
        {"dat", "data/dh01.dat", 4 + 4, false, {"ai"}},
        {"inf", "data/dh01.inf", 8 + 4, false, {"ai"}},
        {"dhlink", "data/dhlink01.tbl", 16 + 4, false, {"ai"}},
        {"dn", "index/dn310000.idx", 64 + 4, true, {"/13"}},
        {"sls", "list/dl330.sls", 32 + 4, true, {"-b"}},
        // (Built by --build-fulltext first: past the first of its pages.)
        {"fts", "index/db130000.db", 4096 + 10, false, {"--text", "ai"}},
    };
    for (const readerkind &kind : readerkinds()) {
        const auto *r = std::find_if(std::begin(rows), std::end(rows), [&](const auto &x) {
            return kind.name == std::string(x.kind);
        });
        ASSERT_NE(r, std::end(rows)) << kind.name << ": no row";
        if (kind.name == std::string("fts") && !fulltextbin()) continue;
        tempdir t;
        if (r->kanji)
            writekanji(t, k);
        else
            writedict(t, d);
        if (kind.name == std::string("fts")) {
            const runresult built =
                runkotomaru({"-d" + t.path(), "--build-fulltext"}, {}, t.path() + "/index");
            ASSERT_EQ(built.status, 0) << built.out;
        }
        const std::string path = t.path() + "/" + r->file;
        std::string bytes;
        ASSERT_EQ(loadfile(path.c_str(), bytes), 0) << r->file;
        ASSERT_GT(bytes.size(), r->keep) << r->file;
        savefile(path.c_str(), bytes.substr(0, r->keep));
        std::vector<std::string> args = {"-d" + t.path()};
        if (r->kanji) args.push_back("-m2");
        args.insert(args.end(), r->args.begin(), r->args.end());
        const runresult res = runkotomaru(args);
        const std::string msg =
            "kotomaru: " + msgkinds.at(kind.name) + "ファイルヘッダーが読めません\n";
        const size_t at = res.out.find(msg);
        EXPECT_NE(at, std::string::npos) << kind.name << ":\n" << res.out;
        EXPECT_EQ(res.out.find(msg, at + 1), std::string::npos) << kind.name << ": said once";
        EXPECT_EQ(res.status, 2) << kind.name;
    }
    {
        // The text cut inside its second page: the entries of the first are
        // shown, that of the second is not found; each term opens the file
        // again, and says so again.
        fixdict two = d;
        two.pages.push_back({{"かい", {"かい"}, "かい【貝】\n"}});
        tempdir t;
        writedict(t, two);
        const std::string path = t.path() + "/data/dh01.dat";
        std::string bytes;
        ASSERT_EQ(loadfile(path.c_str(), bytes), 0);
        savefile(path.c_str(), bytes.substr(0, bytes.size() - 3));
        const runresult res = runkotomaru({"-d" + t.path(), "ao", "kai"});
        const std::string msg = "kotomaru: DATファイルヘッダーが読めません\n";
        EXPECT_EQ(res.out, msg + "あお\n\n" + msg + "DAT: \"かい\"が見つかりません\n");
        EXPECT_EQ(res.status, 2);
    }
}

TEST(reader, pagekeptwhenthemappinggoes) {
    // A page looked at in the mapping, where the file is found cut short
    // (past the page) during the look, stays the page: the next reads of
    // the file, which take over its windows, leave it as it was. The cut is
    // seen at one of the reads that look at the file's size again, so the
    // look is tried after each count of reads before it.
#ifdef _WIN32
    GTEST_SKIP() << "Windows reads its files";
#endif
    const uint32_t offset = 64, length = 4000;
    std::string bytes(200000, '\0');
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>('a' + i % 23);
    put32le(bytes.data() + 8, offset);
    put32le(bytes.data() + 12, length);
    const std::string page = bytes.substr(offset, length);
    for (int before = 0; before < 2 * rofile::mapcheckreads; before++) {
        tempdir t;
        const std::string path = t.write("f.dat", bytes);
        dictfile f;
        char hdr[8];
        ASSERT_EQ(readeropen(f, path.c_str(), "DAT", hdr, sizeof hdr, nullptr, true), 0);
        ASSERT_TRUE(f.file.ismapped());
        pagecache c;
        ASSERT_TRUE(pagealloc(c, 8000));
        char rec[16];
        for (int i = 0; i < before; i++)
            ASSERT_TRUE(readerrec(f, 100000, rec, sizeof rec));
        ASSERT_EQ(::truncate(path.c_str(), 150000), 0);
        usleep(useconds_t(3 * rofile::mapcheckns / 1000));
        ASSERT_EQ(pageread(f, c, 1, 1, 8, 8000, true), 0) << before;
        ASSERT_TRUE(readerrec(f, 120000, rec, sizeof rec));
        ASSERT_TRUE(readerrec(f, 130000, rec, sizeof rec, 1));
        EXPECT_EQ(std::string(c.at, c.len), page) << before;
        EXPECT_EQ(f.file.close(), 0);
    }
}
