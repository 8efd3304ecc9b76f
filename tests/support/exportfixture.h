// A small dictionary as the records an export hands to a format's writer
// (files/exportrec.h): entries with kana and kanji headwords, a reading
// that two entries share (はし of 橋 and 箸), a headword in full-width
// capitals (ＣＤ－ＲＯＭ), written forms parted by ・, text that needs
// escaping, a picture and a file that is no picture; two kanji. The
// multimedia files are written to a directory of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "files/exportrec.h"
#include "support/testutil.h"

struct exportfixture {
    // The records, with their multimedia files written to a directory of
    // their own.
    exportfixture();
    // The records of the files that writemedia wrote to dir.
    explicit exportfixture(const std::string &dir);
    static void writemedia(const std::string &dir);
    std::unique_ptr<tempdir> own;
    std::string mediadir;       // where the multimedia files are
    std::string picture, movie; // the paths of the two of them
    exportinfo info;
    std::vector<exportentry> entries;
    std::vector<exportkanji> kanji;
};

// The fixture's texts by what they are called in the tests.
namespace fixtext {
extern const std::string taberu, hashibridge, hashichopsticks, cdrom, kotoba, marui, enzan;
}

// Hands the fixture to w: begin at path, every entry, every kanji, commit;
// false at the first call that fails.
bool writefixture(exportwriter &w, const std::string &path, const exportfixture &f);
