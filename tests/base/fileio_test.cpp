// rofile: what it opens and refuses without waiting, and reads at positions
// (straight, through the window, from the mapping, and at the logical
// position) checked against the file's bytes; a file replaced or cut short
// while open, mapped or not; when a file is mapped by itself; the
// whole-file helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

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

namespace {

// Whether the system maps files (Windows reads them).
bool mapsfiles() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// Runs the test body on the file read and on it mapped (where the system maps).
class rofilemodes : public testing::TestWithParam<bool> {
  protected:
    bool open(rofile &f, const std::string &path) {
        if (!f.open(path.c_str())) return false;
        return !GetParam() || f.map() || !mapsfiles();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(, rofilemodes, testing::Bool(),
                         [](const auto &i) { return i.param ? "mapped" : "read"; });

TEST_P(rofilemodes, readsmatchthefile) {
    // Every kind of read, at places and in sizes that fall inside, across
    // and beyond the window, gives the file's own bytes; a read that runs
    // past the end is short (read) or fails (readat, readrec, view).
    tempdir t;
    const std::string bytes = patternbytes(3 * rofile::window + 1234);
    const std::string path = t.write("f.bin", bytes);
    rofile f;
    ASSERT_TRUE(open(f, path));
    ASSERT_EQ(f.size(), int64_t(bytes.size()));
    std::srand(7);
    std::string buf;
    std::vector<char> scratch;
    for (int i = 0; i < 4000; i++) {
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
        switch (i % 4) {
        case 3: {
            const char *v = f.view(at, n, scratch);
            ASSERT_EQ(v != nullptr, fits) << i;
            if (fits) {
                ASSERT_EQ(std::string(v, n), want) << i;
            } else {
                ASSERT_TRUE(f.wasshort()) << i;
            }
            break;
        }
        case 0:
            // The two windows in turn, as an index's pages and lists use them.
            ASSERT_EQ(f.readrec(at, buf.data(), n, (i / 4) % 2), fits) << i;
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

TEST_P(rofilemodes, replacedwhileopen) {
    // A file renamed over the one open (as a build puts its file in place)
    // leaves the open one as it was, until it is opened again.
    tempdir t;
    const std::string old = patternbytes(200000), young(200000, 'n');
    const std::string path = t.write("f.bin", old);
    rofile f;
    ASSERT_TRUE(open(f, path));
    char c[4];
    ASSERT_TRUE(f.readrec(100, c, 4));
    const std::string other = t.write("f.new", young);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    std::vector<char> scratch;
    for (uint64_t at : {uint64_t(100), uint64_t(150000), uint64_t(199996)}) {
        ASSERT_TRUE(f.readrec(at, c, 4)) << at;
        EXPECT_EQ(std::string(c, 4), old.substr(at, 4)) << at;
        const char *v = f.view(at, 4, scratch);
        ASSERT_TRUE(v) << at;
        EXPECT_EQ(std::string(v, 4), old.substr(at, 4)) << at;
    }
    rofile g;
    ASSERT_TRUE(open(g, path));
    ASSERT_TRUE(g.readrec(150000, c, 4));
    EXPECT_EQ(std::string(c, 4), "nnnn");
}

TEST_P(rofilemodes, cutshortwhileopen) {
    // The file shrinks while open: what it still holds reads as ever, a
    // read of what it lost fails as a short one (no signal, mapped or
    // not), and a view handed out before stays readable.
#ifdef KOTOMARU_QEMUUSER
    if (GetParam() && mapsfiles()) GTEST_SKIP() << "qemu-user misplaces the signal of a lost page";
#endif
    tempdir t;
    const size_t size = 5 * 65536 + 123, kept = 70000;
    const std::string bytes = patternbytes(size);
    const std::string path = t.write("f.bin", bytes);
    rofile f;
    ASSERT_TRUE(open(f, path));
    EXPECT_EQ(f.ismapped(), GetParam() && mapsfiles());
    std::vector<char> scratch;
    // (Through a window of its own, which the reads below leave alone.)
    const char *early = f.view(size - 1000, 1000, scratch, 1);
    ASSERT_TRUE(early);
    std::vector<char> copy(early, early + 1000);
    ASSERT_EQ(::truncate(path.c_str(), off_t(kept)), 0);
    char buf[64];
    // Straight into the part cut off (the system's cache of the pages may
    // still have them: a mapping loses them at once, a read at the end).
    EXPECT_FALSE(f.readrec(200000, buf, sizeof buf));
    EXPECT_TRUE(f.wasshort());
    EXPECT_FALSE(f.readrec(kept - 10, buf, 20)) << "across the new end";
    EXPECT_TRUE(f.wasshort());
    std::vector<char> other;
    EXPECT_EQ(f.view(300000, 100, other), nullptr);
    EXPECT_TRUE(f.wasshort());
    for (uint64_t at : {uint64_t(0), uint64_t(65530), uint64_t(kept - 64)}) {
        ASSERT_TRUE(f.readrec(at, buf, sizeof buf)) << at;
        EXPECT_EQ(std::string(buf, sizeof buf), bytes.substr(at, sizeof buf)) << at;
    }
    EXPECT_FALSE(f.ismapped()) << "reads go to the file from then on";
    if (GetParam() && mapsfiles()) {
        // Cut inside a page only, whose lost bytes a mapping shows as zeros:
        // once its size has been looked at again, they are short too. (A
        // window keeps what it read, as the file was.)
        const std::string again = t.write("g.bin", bytes);
        rofile g;
        ASSERT_TRUE(open(g, again));
        ASSERT_TRUE(g.readrec(kept + 10, buf, 20));
        ASSERT_EQ(::truncate(again.c_str(), off_t(kept)), 0);
        usleep(useconds_t(3 * rofile::mapcheckns / 1000));
        rofile::newrequest();
        EXPECT_FALSE(g.readrec(kept + 10, buf, 20));
        EXPECT_TRUE(g.wasshort());
        ASSERT_TRUE(g.readrec(kept - 20, buf, 20));
        EXPECT_EQ(std::string(buf, 20), bytes.substr(kept - 20, 20));
    }
    // The early view: its bytes are what the file had or zeros, never a fault.
    for (int i = 0; i < 1000; i++) {
        const char b = early[i];
        EXPECT_TRUE(b == copy[size_t(i)] || b == 0) << i;
    }
    EXPECT_EQ(f.close(), 0);
}

TEST(rofile, mapsafileitkeepsreadingatrandom) {
    // Records read at random, one window miss after another, map the file
    // (where the system maps) once mapmisses of them have been read; runs
    // of records, which the window follows, never do; nor does a file
    // larger than mapmost (a sparse one here), which is always read.
    tempdir t;
    const size_t size = 4 << 20;
    const std::string bytes = patternbytes(size);
    const std::string path = t.write("f.bin", bytes);
    char buf[54];
    {
        rofile f;
        ASSERT_TRUE(f.open(path.c_str()));
        f.automap();
        uint64_t at = 0;
        for (int i = 0; i < rofile::mapmisses; i++) {
            EXPECT_FALSE(f.ismapped()) << i;
            at = (at + 1000003) % (size - sizeof buf);
            ASSERT_TRUE(f.readrec(at, buf, sizeof buf)) << i;
            ASSERT_EQ(std::string(buf, sizeof buf), bytes.substr(at, sizeof buf)) << i;
        }
        EXPECT_EQ(f.ismapped(), mapsfiles());
        ASSERT_TRUE(f.readrec(12345, buf, sizeof buf));
        EXPECT_EQ(std::string(buf, sizeof buf), bytes.substr(12345, sizeof buf));
    }
    {
        rofile f;
        ASSERT_TRUE(f.open(path.c_str()));
        f.automap();
        for (size_t at = 0; at + sizeof buf <= size; at += sizeof buf)
            ASSERT_TRUE(f.readrec(at, buf, sizeof buf)) << at;
        EXPECT_FALSE(f.ismapped()) << "a run of records";
    }
    {
        const std::string big = t.write("big.bin", "");
        ASSERT_EQ(::truncate(big.c_str(), off_t(rofile::mapmost + 1)), 0);
        rofile f;
        ASSERT_TRUE(f.open(big.c_str()));
        f.automap();
        uint64_t at = 0;
        for (int i = 0; i < 2 * rofile::mapmisses; i++) {
            at = (at + 1000003) % (rofile::mapmost - sizeof buf);
            ASSERT_TRUE(f.readrec(at, buf, sizeof buf)) << i;
        }
        EXPECT_FALSE(f.ismapped()) << "larger than mapmost";
    }
}

TEST(rofile, mappingsholdtheirbudget) {
    // The files mapped at once hold rofile::mapbudget bytes at most: one
    // that would pass it is read (the same bytes), and mapped once another
    // has closed. (Sparse files: nothing of them is resident.)
    if (!mapsfiles()) GTEST_SKIP() << "this system maps no files";
    tempdir t;
    const std::string big = t.write("big.bin", "");
    ASSERT_EQ(::truncate(big.c_str(), off_t(rofile::mapbudget - 4096)), 0);
    const std::string small = t.write("small.bin", patternbytes(8192));
    rofile a, b;
    ASSERT_TRUE(a.open(big.c_str()));
    ASSERT_TRUE(a.map());
    ASSERT_TRUE(b.open(small.c_str()));
    EXPECT_FALSE(b.map()) << "past the budget";
    char buf[16];
    ASSERT_TRUE(b.readrec(5000, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, sizeof buf), patternbytes(8192).substr(5000, sizeof buf));
    EXPECT_EQ(a.close(), 0);
    EXPECT_TRUE(b.map()) << "within it again";
    EXPECT_TRUE(b.ismapped());
    ASSERT_TRUE(b.readrec(5000, buf, sizeof buf));
    EXPECT_EQ(std::string(buf, sizeof buf), patternbytes(8192).substr(5000, sizeof buf));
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
