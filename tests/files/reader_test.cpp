// What every reader refuses at opening: a file that is not a regular file
// (a FIFO, a directory, a device) gives the kind's cannot-be-opened message
// at once, and the reader stays closed; a whole search with a FIFO for one
// of its files ends with that message.
#include <gtest/gtest.h>

#include <string>

#include "files/dat.h"
#include "files/dhlink.h"
#include "files/dn.h"
#include "files/idx.h"
#include "files/inf.h"
#include "files/lst.h"
#include "files/sls.h"
#include "support/dictfixture.h"
#include "support/testutil.h"

namespace {

struct kindrow {
    const char *kind; // as the messages name it
    int (*open)(const char *);
    int (*close)();
};
const kindrow kinds[] = {
    {"インデックス", idxopen, idxclose}, {"LST", lstopen, lstclose},
    {"DAT", datopen, datclose},          {"INF", infopen, infclose},
    {"DHLINK", linkopen, linkclose},     {"DNインデックス", dnopen, dnclose},
    {"SLS", slsopen, slsclose},
};

} // namespace

TEST(reader, refusesfilesthatarenotregular) {
    tempdir t;
    fifofile fifo(t.path() + "/fifo");
    const std::string places[] = {fifo.path(), t.path(), "/dev/null"};
    for (const kindrow &k : kinds) {
        for (const std::string &p : places) {
            int rc = 0;
            const std::string out = capture([&] { rc = k.open(p.c_str()); });
            EXPECT_EQ(out, "kotomaru: " + std::string(k.kind) + "ファイル " + p +
                               " がオープンできません\n")
                << k.kind << " " << p;
            EXPECT_EQ(rc, -1) << k.kind << " " << p;
            EXPECT_EQ(k.close(), -1) << k.kind << " " << p << ": left closed";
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
