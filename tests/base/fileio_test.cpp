// rofile: what it opens and refuses without waiting, and reads at positions
// (straight, through the window, and at the logical position) checked
// against the file's bytes; the whole-file helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/fileio.h"
#include "support/testutil.h"

namespace {

// Bytes that tell every position apart over more than a few windows.
std::string patternbytes(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245 + 12345;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

} // namespace

TEST(rofile, opensregularfilesonly) {
    tempdir t;
    const std::string file = t.write("f.bin", "abc");
    fifofile fifo(t.path() + "/fifo");
    struct row {
        const char *name;
        std::string path;
        bool opens;
    } rows[] = {
        {"regular file", file, true},           {"FIFO, with no writer", fifo.path(), false},
        {"directory", t.path(), false},         {"character device", "/dev/null", false},
        {"missing", t.path() + "/none", false},
    };
    for (const row &r : rows) {
        rofile f;
        EXPECT_EQ(f.open(r.path.c_str()), r.opens) << r.name;
        EXPECT_EQ(f.isopen(), r.opens) << r.name;
        EXPECT_EQ(f.size(), r.opens ? 3 : -1) << r.name;
    }
    rofile f;
    EXPECT_FALSE(f.open(nullptr));
    ASSERT_TRUE(f.open(file.c_str()));
    EXPECT_FALSE(f.open(file.c_str())) << "already open";
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(f.close(), -1);
    char c;
    EXPECT_FALSE(f.readrec(0, &c, 1)) << "closed";
    EXPECT_EQ(f.read(&c, 1), -1);
}

TEST(rofile, readsmatchthefile) {
    // Every kind of read, at places and in sizes that fall inside, across
    // and beyond the window, gives the file's own bytes; a read that runs
    // past the end is short (read) or fails (readat, readrec).
    tempdir t;
    const std::string bytes = patternbytes(3 * rofile::window + 1234);
    const std::string path = t.write("f.bin", bytes);
    rofile f;
    ASSERT_TRUE(f.open(path.c_str()));
    ASSERT_EQ(f.size(), int64_t(bytes.size()));
    std::srand(7);
    std::string buf;
    for (int i = 0; i < 3000; i++) {
        // Mostly short records going forward, with jumps, steps back and
        // long reads among them.
        const int kind = std::rand() % 10;
        size_t n =
            kind < 7 ? size_t(std::rand() % 80) : size_t(std::rand() % (rofile::window + 99));
        uint64_t at = kind == 0 ? uint64_t(std::rand()) % (bytes.size() + 200)
                                : (uint64_t(i) * 61) % bytes.size();
        buf.assign(n, '\x5a');
        const bool fits = n == 0 || at + n <= bytes.size();
        const std::string want = at < bytes.size() ? bytes.substr(at, n) : "";
        switch (i % 3) {
        case 0:
            // The two windows in turn, as an index's pages and lists use them.
            ASSERT_EQ(f.readrec(at, buf.data(), n, (i / 3) % 2), fits) << i;
            if (fits) {
                ASSERT_EQ(buf, want) << i;
            }
            break;
        case 1:
            ASSERT_EQ(f.readat(at, buf.data(), n), fits) << i;
            if (fits) {
                ASSERT_EQ(buf, want) << i;
            }
            break;
        default: {
            ASSERT_TRUE(f.seek(at));
            const long got = f.read(buf.data(), n);
            ASSERT_EQ(got, long(want.size())) << i;
            ASSERT_EQ(buf.substr(0, want.size()), want) << i;
            // The logical position moved on by what was read.
            char c;
            const long next = f.read(&c, 1);
            ASSERT_EQ(next, at + want.size() < bytes.size() ? 1 : 0) << i;
            if (next == 1) {
                ASSERT_EQ(c, bytes[at + want.size()]) << i;
            }
        }
        }
    }
}

TEST(rofile, movinghandsthefileover) {
    tempdir t;
    const std::string path = t.write("f.bin", "0123456789");
    rofile a;
    ASSERT_TRUE(a.open(path.c_str()));
    char c[3];
    ASSERT_TRUE(a.readrec(2, c, 3)); // the window holds the file now
    rofile b(std::move(a));
    EXPECT_FALSE(a.isopen());
    ASSERT_TRUE(b.readrec(5, c, 3));
    EXPECT_EQ(std::string(c, 3), "567");
    rofile d;
    d = std::move(b);
    ASSERT_TRUE(d.readrec(7, c, 3));
    EXPECT_EQ(std::string(c, 3), "789");
    EXPECT_EQ(d.size(), 10);
}

TEST(fileio, wholefiles) {
    tempdir t;
    const std::string path = t.path() + "/w.bin";
    const std::string bytes = patternbytes(100000);
    ASSERT_EQ(savefile(path.c_str(), bytes), 0);
    std::string got;
    ASSERT_EQ(loadfile(path.c_str(), got), 0);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(loadfile(t.path().c_str(), got), -1) << "a directory";
    EXPECT_EQ(loadfile((t.path() + "/none").c_str(), got), -1);
    // A tool's input may come through a pipe: loadfile waits for its writer.
    fifofile fifo(t.path() + "/in");
    std::thread writer([&] { savefile(fifo.path().c_str(), "through a pipe\n"); });
    EXPECT_EQ(loadfile(fifo.path().c_str(), got), 0);
    writer.join();
    EXPECT_EQ(got, "through a pipe\n");
}

TEST(fileio, textfile) {
    tempdir t;
    const std::string path = t.write("g.txt", "line one\nline two that is long\nend");
    textfile f;
    ASSERT_TRUE(f.open(path.c_str()));
    char line[12];
    // As fgets: a line up to its newline, a longer one in pieces, a last
    // line without a newline, then nothing.
    const char *want[] = {"line one\n", "line two th", "at is long\n", "end"};
    for (const char *w : want) {
        ASSERT_TRUE(f.gets(line, sizeof line)) << w;
        EXPECT_STREQ(line, w);
    }
    EXPECT_FALSE(f.gets(line, sizeof line));
    EXPECT_EQ(f.get(), -1);
    f.rewind();
    EXPECT_EQ(f.get(), 'l');
    char block[8];
    EXPECT_EQ(f.read(block, sizeof block), sizeof block);
    EXPECT_EQ(std::string(block, sizeof block), "ine one\n");
    EXPECT_FALSE(f.error());
    fifofile fifo(t.path() + "/fifo");
    textfile g;
    EXPECT_FALSE(g.open(fifo.path().c_str()));
    EXPECT_FALSE(g.open(t.path().c_str()));
    EXPECT_FALSE(g.open(nullptr));
}

TEST(fileio, directories) {
    tempdir t;
    const std::string deep = t.path() + "/a/b/c";
    ASSERT_TRUE(makedirs(deep));
    EXPECT_TRUE(makedirs(deep)) << "there already";
    t.write("a/b/c/f.txt", "x");
    t.write("a/g.txt", "y");
    EXPECT_FALSE(makedirs(t.path() + "/a/g.txt/d")) << "a file on the way";
    EXPECT_EQ(dirof("a/b/c"), "a/b");
    EXPECT_EQ(dirof("name"), ".");
    EXPECT_EQ(dirof("/name"), "/");
    removetree(t.path() + "/a");
    EXPECT_EQ(syskindof((t.path() + "/a").c_str()), syskind::none);
    removetree(t.path() + "/a"); // quiet when gone
}
