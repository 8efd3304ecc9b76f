// Files written under a temporary name: nothing under the final name until
// the whole file is there, nothing left after a failure or an early end;
// and the directory lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/fileio.h"
#include "base/wfile.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

std::string bytesof(const std::string &path) {
    std::string s;
    EXPECT_EQ(loadfile(path.c_str(), s), 0) << path;
    return s;
}

TEST(wfile, appearsonlywhencommitted) {
    tempdir t;
    const std::string final = t.path() + "/out";
    t.write("out", "the file that was there");
    wfile w;
    ASSERT_TRUE(w.create(final, 4));
    // A name of its own beside the final one.
    const std::string tmp = fs::path(w.path()).filename().string();
    EXPECT_EQ(tmp.size(), 3 + 1 + 6u);
    EXPECT_EQ(tmp.substr(0, 4), "out.");
    // Buffered, positioned and read-back bytes land in their order.
    EXPECT_TRUE(w.write("abcdefgh", 8));
    EXPECT_TRUE(w.write("ij", 2));
    EXPECT_TRUE(w.writeat(2, "XY", 2));
    char back[4] = {};
    EXPECT_EQ(w.readat(0, back, 4), 4u);
    EXPECT_EQ(std::string(back, 4), "abXY");
    EXPECT_TRUE(w.seek(20));
    EXPECT_TRUE(w.write("z", 1));
    EXPECT_EQ(bytesof(final), "the file that was there");
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(bytesof(final), "abXYefghij" + std::string(10, '\0') + "z");
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
}

// What is read back comes from the file and from the buffer over it, and
// reading costs no flush: the file holds only what the full buffer wrote.
TEST(wfile, readsbackwithoutflush) {
    tempdir t;
    wfile w;
    ASSERT_TRUE(w.create(t.path() + "/out", 8));
    EXPECT_TRUE(w.write("abcdefgh", 8));
    EXPECT_TRUE(w.write("ijk", 3)); // the first eight are in the file now
    struct row {
        uint64_t pos;
        size_t n;
        std::string want;
    } rows[] = {
        {0, 4, "abcd"}, // the file alone
        {8, 3, "ijk"},  // the buffer alone
        {6, 4, "ghij"}, // both
        {9, 10, "jk"},  // short at the end
        {20, 4, ""},    // past the end
    };
    for (const row &r : rows) {
        std::string back(r.n, '?');
        EXPECT_EQ(w.readat(r.pos, back.data(), r.n), r.want.size()) << r.pos;
        EXPECT_EQ(back.substr(0, r.want.size()), r.want) << r.pos;
    }
    EXPECT_EQ(bytesof(w.path()), "abcdefgh") << "nothing flushed by the reads";
    ASSERT_TRUE(w.commit());
    EXPECT_EQ(bytesof(t.path() + "/out"), "abcdefghijk");
}

TEST(wfile, temporariesgo) {
    tempdir t;
    {
        wfile a, b;
        ASSERT_TRUE(a.create(t.path() + "/x"));
        ASSERT_TRUE(b.create(t.path() + "/x"));
        EXPECT_NE(a.path(), b.path());
        EXPECT_EQ(dirnames(t.path()).size(), 2u);
        a.discard();
        EXPECT_EQ(dirnames(t.path()).size(), 1u);
    }
    EXPECT_TRUE(dirnames(t.path()).empty()) << "the destructor removes an uncommitted file";
    {
        wfile gone;
        ASSERT_TRUE(gone.create(t.path() + "/x", 16));
        EXPECT_TRUE(gone.write("buffered", 8));
        gone.discard();
        EXPECT_FALSE(gone.write("after", 5)) << "a write after discard fails";
        EXPECT_FALSE(gone.commit());
    }
    {
        wfile scratch;
        ASSERT_TRUE(scratch.create(t.path() + "/run"));
        scratch.write("run", 3);
        ASSERT_TRUE(scratch.finish());
        EXPECT_EQ(bytesof(scratch.path()), "run") << "a finished scratch file stays to be read";
    }
    EXPECT_TRUE(dirnames(t.path()).empty());
    wfile c;
    EXPECT_FALSE(c.create(t.path() + "/nodir/x"));
    EXPECT_FALSE(c.commit());
}

// An early end runs no destructor: droptemps removes every unfinished file
// and the lock, and leaves what was committed.
TEST(wfile, droptemps) {
    tempdir t;
    wfile done, open, scratch;
    ASSERT_TRUE(done.create(t.path() + "/done"));
    ASSERT_TRUE(done.commit());
    ASSERT_TRUE(open.create(t.path() + "/open"));
    ASSERT_TRUE(scratch.create(t.path() + "/run"));
    ASSERT_TRUE(scratch.finish());
    dirlock lock;
    ASSERT_EQ(lock.take(t.path() + "/lock"), dirlock::held);
    EXPECT_EQ(dirnames(t.path()).size(), 4u);
    droptemps();
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"done"});
}

// A write beyond the file-size limit fails instead of ending the process,
// and the file goes: in a child, whose limit is its own.
TEST(wfile, writefailure) {
    tempdir t;
    EXPECT_EXIT(
        {
            ignorefsize();
            struct rlimit lim {};
            lim.rlim_cur = lim.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &lim);
            wfile w;
            if (!w.create(t.path() + "/out", 256)) std::exit(2);
            const std::string chunk(300, 'x');
            for (int i = 0; i < 10; i++)
                w.write(chunk.data(), chunk.size());
            std::exit(w.ok() || w.commit() ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(dirnames(t.path()).empty());
}

// A killed run's temporaries are found by their names alone: the final
// name, the infix, six letters and digits; nothing else beside them.
TEST(wfile, staletemporaries) {
    tempdir t;
    for (const char *n : {"out.Ab3xY9", "out.000000", "out.part9zZ000", "out", "out.Ab3xY",
                          "out.Ab3xY90", "out.Ab-xY9", "outx.Ab3xY9", "other.Ab3xY9", "out.old"})
        t.write(n, "");
    fs::create_directory(t.path() + "/out.dir000");
    std::vector<std::string> found = tempsof(t.path() + "/out", ".");
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{t.path() + "/out.000000", t.path() + "/out.Ab3xY9",
                                               t.path() + "/out.dir000"}));
    EXPECT_EQ(tempsof(t.path() + "/out", ".part"),
              std::vector<std::string>{t.path() + "/out.part9zZ000"});
    EXPECT_TRUE(tempsof(t.path() + "/none/out", ".").empty());
    // Removed as files; a directory of that name is none of a wfile's.
    dropstale(t.path() + "/out");
    EXPECT_EQ(
        dirnames(t.path()),
        (std::vector<std::string>{"other.Ab3xY9", "out", "out.Ab-xY9", "out.Ab3xY", "out.Ab3xY90",
                                  "out.dir000", "out.old", "out.part9zZ000", "outx.Ab3xY9"}));
    // A bare name is looked for in the current directory.
    const fs::path home = fs::current_path();
    fs::current_path(t.path());
    EXPECT_EQ(tempsof("out", ".part"), std::vector<std::string>{"out.part9zZ000"});
    fs::current_path(home);
}

// A directory appears whole under its name, replacing an older one only
// then; one not committed goes with everything in it, also at an early end.
TEST(wdir, replacesonlywhencommitted) {
    tempdir t;
    const std::string final = t.path() + "/out";
    t.write("out/old.txt", "the old one");
    {
        wdir d;
        ASSERT_TRUE(d.create(final + "/"));
        EXPECT_EQ(fs::path(d.path()).filename().string().substr(0, 4), "out.");
        savefile((d.path() + "/new.txt").c_str(), "the new one");
        ASSERT_TRUE(makedirs(d.path() + "/res"));
        EXPECT_EQ(bytesof(final + "/old.txt"), "the old one");
        ASSERT_TRUE(d.commit());
    }
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(dirnames(final), (std::vector<std::string>{"new.txt", "res"}));
    {
        wdir d;
        ASSERT_TRUE(d.create(final));
        savefile((d.path() + "/part.txt").c_str(), "half");
    }
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"}) << "the destructor removes it";
    {
        wdir d;
        ASSERT_TRUE(d.create(final));
        ASSERT_TRUE(makedirs(d.path() + "/res/deep"));
        droptemps();
        EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"}) << "so does droptemps";
        EXPECT_FALSE(d.commit());
    }
    // A file under the final name is not replaced by a directory.
    t.write("file", "a file");
    wdir d;
    ASSERT_TRUE(d.create(t.path() + "/file"));
    EXPECT_FALSE(d.commit());
    EXPECT_EQ(bytesof(t.path() + "/file"), "a file");
    EXPECT_EQ(dirnames(t.path()), (std::vector<std::string>{"file", "out"}));
    EXPECT_FALSE(wdir().create(t.path() + "/nodir/x"));
}

TEST(dirlock, onebuildatatime) {
    tempdir t;
    const std::string path = t.path() + "/work.lock";
    {
        dirlock first, second;
        ASSERT_EQ(first.take(path), dirlock::held);
        EXPECT_TRUE(fs::exists(path));
        EXPECT_EQ(second.take(path), dirlock::busy);
        first.release();
        EXPECT_FALSE(fs::exists(path)) << "let go, the lock file goes";
        EXPECT_EQ(second.take(path), dirlock::held);
    }
    EXPECT_FALSE(fs::exists(path));
    // A lock file that a killed run left behind holds nobody back.
    t.write("work.lock", "");
    dirlock again;
    EXPECT_EQ(again.take(path), dirlock::held);
    dirlock nowhere;
    EXPECT_EQ(nowhere.take(t.path() + "/nodir/work.lock"), dirlock::unavailable);
}

} // namespace
