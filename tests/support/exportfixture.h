// A small dictionary as the records an export hands to a format's writer
// (files/exportrec.h): entries with kana and kanji headwords, a reading
// that two entries share (はし of 橋 and 箸), a headword in full-width
// capitals (ＣＤ－ＲＯＭ), written forms parted by ・, text that needs
// escaping, a picture and a file that is no picture; two kanji. The
// multimedia files are written to a directory of their own.
#pragma once

#include <string>
#include <vector>

#include "files/exportrec.h"
#include "support/testutil.h"

struct exportfixture {
    exportfixture();
    tempdir mediadir;
    std::string picture, movie; // the paths of the two multimedia files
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
