// What every reader refuses at opening: a file that is not a regular file
// (a FIFO, a directory, a device) gives the kind's cannot-be-opened message
// at once, and the reader stays closed; a whole search with a FIFO for one
// of its files ends with that message.
#include <gtest/gtest.h>

#include <string>

#include <map>

#include "files/readers.h"
#include "support/dictfixture.h"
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
