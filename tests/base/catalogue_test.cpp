// The catalogue tables and the search of the dictionary directories.
#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

#include "base/catalogue.h"
#include "base/settings.h"
#include "support/testutil.h"

TEST(catalogue, tables) {
    EXPECT_STREQ(menutab[0].id, "1");
    EXPECT_STREQ(menutab[1].datname, "dh02.dat");
    EXPECT_STREQ(menutab[5].title, "奥付");
    EXPECT_STREQ(menutab[5].infname, "dh06.inf");
    std::set<std::string> ids;
    int suffix = 0, starts2 = 0;
    // Rules for each row: an id, an index and a list name are present, no id occurs twice, and the
    // reverse index and reverse list are named together or not at all.
    for (const idxrow &r : idxtab) {
        ASSERT_NE(r.id, nullptr);
        ASSERT_NE(r.idxname, nullptr);
        ASSERT_NE(r.lstname, nullptr);
        EXPECT_TRUE(ids.insert(r.id).second) << r.id;
        EXPECT_EQ(r.revidxname == nullptr, r.revlstname == nullptr) << r.id;
        suffix += r.revidxname != nullptr;
        starts2 += std::string_view(r.id).starts_with("2");
        EXPECT_NE(r.id[0], '3');
    }
    // The two rows with a reverse index are 0 and 30, whose names are pinned below by position; a
    // row inserted or moved ahead of them fails these checks.
    EXPECT_EQ(suffix, 2);
    EXPECT_EQ(starts2, 15);
    EXPECT_STREQ(idxtab[0].revidxname, "db110000.idx");
    EXPECT_STREQ(idxtab[0].revlstname, "d100000.lst");
    EXPECT_STREQ(idxtab[15].id, "2.14");
    EXPECT_STREQ(idxtab[23].lstname, "d500000.lst");
    EXPECT_STREQ(idxtab[29].idxname, "db600500.idx");
    EXPECT_STREQ(idxtab[29].lstname, "d600000.lst");
    EXPECT_STREQ(idxtab[30].revidxname, "db710000.idx");
    EXPECT_STREQ(idxtab[30].revlstname, "d710000.lst");
    EXPECT_STREQ(idxtab[37].id, "9.5");
    EXPECT_STREQ(idxtab[37].title, "マルチメディア/一覧");
}

// The spelling index's file is named by no index of the tables.
TEST(catalogue, spellingindexname) {
    EXPECT_STREQ(spelltab.idxname, "db120000.idx");
    EXPECT_STREQ(spelltab.title, "表記");
    std::set<std::string> names = {kanjitab.idxname, kanjitab.strokeidxname, kanjitab.bushuidxname};
    for (const idxrow &r : idxtab) {
        names.insert(r.idxname);
        // The reverse name is null in most rows, and a std::string must not be built from null.
        if (r.revidxname) names.insert(r.revidxname);
    }
    EXPECT_EQ(names.count(spelltab.idxname), 0u);
}

// Nor is the full-text index's, nor is it the spelling index's.
TEST(catalogue, fulltextname) {
    EXPECT_STREQ(ftstab.dbname, "db130000.db");
    EXPECT_STREQ(ftstab.title, "本文");
    std::set<std::string> names = {kanjitab.idxname, kanjitab.strokeidxname, kanjitab.bushuidxname,
                                   spelltab.idxname};
    for (const idxrow &r : idxtab) {
        names.insert(r.idxname);
        if (r.revidxname) names.insert(r.revidxname);
    }
    EXPECT_EQ(names.count(ftstab.dbname), 0u);
}

TEST(catalogue, makepath) {
    EXPECT_EQ(makepath("/cdrom", "index", "db100000.idx"), "/cdrom/index/db100000.idx");
    EXPECT_EQ(makepath("C:", "index", "x.idx"), "C:/index/x.idx");
    EXPECT_EQ(makepath("", "list", "d.lst"), "/list/d.lst");
    // A null directory drops its slash too and leaves a relative path, while the empty one above
    // keeps the slash and so starts at the root.
    EXPECT_EQ(makepath(nullptr, "multim/movie", "a.avi"), "multim/movie/a.avi");
    std::string longdir(10000, 'd');
    // The 7 added characters are "/data/f"; a long directory is not cut to a fixed buffer.
    EXPECT_EQ(makepath(longdir.c_str(), "data", "f").size(), 10000u + 7u);
}

TEST(catalogue, findfile) {
    tempdir a, b;
    std::string aidx = b.write("index/db100000.idx", "idx");
    std::string adat = a.write("data/dh01.dat", "dat");
    b.write("data/dh01.dat", "dat too");
    a.write("list/dir.lst/inner", ""); // a directory of that name exists too

    EXPECT_FALSE(findfile({}, "index", "db100000.idx")); // no directory at all
    const dirlist ab = {a.path(), b.path()};
    EXPECT_EQ(findfile(ab, "index", "db100000.idx"), aidx); // only B has it
    EXPECT_EQ(findfile(ab, "data", "dh01.dat"), adat);      // both: the first wins
    EXPECT_EQ(findfile(ab, "list", "dir.lst"), a.path() + "/list/dir.lst");
    EXPECT_FALSE(findfile(ab, "index", "db200000.idx"));
    EXPECT_FALSE(findfile(ab, nullptr, "dh01.dat"));
    EXPECT_FALSE(findfile(ab, "data", nullptr));

    // An empty entry is the root: the path begins with '/'.
    std::string rel = a.path().substr(1) + "/data";
    EXPECT_EQ(findfile({"/nonexistent", ""}, rel.c_str(), "dh01.dat"), adat);

    // Existence only: a file that cannot be read is still found.
    std::string locked = a.write("data/dh02.dat", "x");
    chmod(locked.c_str(), 0);
    EXPECT_EQ(findfile({a.path()}, "data", "dh02.dat"), locked);
}
