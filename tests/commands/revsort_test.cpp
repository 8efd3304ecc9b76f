// The builder's sort: the order of byte strings as the C locale orders lines,
// in memory and through spilled runs merged in one or several passes, with
// the scratch files gone afterwards; and the buffered work-file reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/revsort.h"
#include "support/testutil.h"

namespace fs = std::filesystem;

namespace {

// Copies the strings that drain hands over into got, in the order they arrive, so that a test can
// compare the result with reference(). Pointer and length are used together, which keeps NUL bytes
// inside a string. put returns true throughout, so this sink does not stop a drain; refuse,
// further down, is the opposite case.
struct collect final : recsink {
    std::vector<std::string> got;
    bool put(const unsigned char *p, size_t n) override {
        got.emplace_back(reinterpret_cast<const char *>(p), n);
        return true;
    }
};

// Strings that probe the order: bytes below the newline and the blank, NUL
// (the separator of the builder's keys), high bytes, strings that are
// beginnings of others, equal first 8 or 16 bytes with the difference or
// the end just after, and repeats.
std::vector<std::string> probes() {
    std::vector<std::string> v = {"",
                                  std::string(1, '\0'),
                                  std::string(2, '\0'),
                                  "a",
                                  std::string("a\0", 2),
                                  std::string("a\0b", 3),
                                  "a\x01",
                                  "a\n",
                                  "a ",
                                  "a\x7f",
                                  "a\x80",
                                  "a\xff",
                                  "ab",
                                  "ab",
                                  h("82a0 82a2"),
                                  h("82a0"),
                                  h("815b 82a0")};
    // s8 is itself the beginning of s16, so the strings of both groups agree in their first 8
    // bytes and are told apart only after them.
    const std::string s16 = "0123456789abcdef", s8 = "01234567";
    for (const std::string &base : {s8, s16})
        for (const std::string &tail : {std::string(), std::string(1, '\0'), std::string("\x01"),
                                        std::string("x"), std::string("\xff"), std::string("xy")})
            v.push_back(base + tail);
    v.push_back(s16.substr(0, 15));
    v.push_back(s16.substr(0, 15) + std::string(1, '\0'));
    // Many more, from a small alphabet so that long common beginnings occur.
    const std::string alpha = std::string("\0\x01\n \x7f\x80\x82\xff", 8);
    // The fixed seed gives the same strings in each run, so a failure can be repeated. The
    // arithmetic wraps at 32 bits, and values are taken from the upper half because the low bits
    // of such a generator repeat quickly. First round: seed becomes 1103527590, shifted right by
    // 16 that is 16838, and 16838 % 40 gives a length of 38.
    uint32_t seed = 1;
    for (int i = 0; i < 3000; i++) {
        seed = seed * 1103515245u + 12345u;
        size_t len = (seed >> 16) % 40;
        // One string in five starts with the 16 bytes of s16, so the longest possible one has 16 +
        // 39 = 55 bytes.
        std::string s(i % 5 == 0 ? s16 : "");
        for (size_t k = 0; k < len; k++) {
            seed = seed * 1103515245u + 12345u;
            s += alpha[(seed >> 16) % alpha.size()];
        }
        v.push_back(s);
    }
    return v;
}

// Plain lexicographic order of unsigned bytes, as std::string compares.
std::vector<std::string> reference(std::vector<std::string> v) {
    // Equal strings cannot be told apart, so it does no harm that std::sort is not stable.
    std::sort(v.begin(), v.end());
    return v;
}

TEST(recsort, ordersasbytes) {
    const std::vector<std::string> in = probes(), want = reference(in);
    // probes() gives 3031 strings of at most 55 bytes, under 170000 bytes of text, which is well
    // below the first two budgets.
    struct row {
        const char *name;
        size_t budget;
        bool spills;
    } rows[] = {
        {"in memory, two bytes at a time", size_t(16) << 20, false},
        {"in memory, a byte at a time", size_t(1) << 20, false},
        {"a few runs, one merge", 64 * 1024, true},
        {"many runs, merged in several passes (the smallest budget)", 4096, true},
    };
    for (const row &r : rows) {
        tempdir t;
        collect out;
        {
            // The inner block destroys the sorter before the directory is checked for leftovers,
            // while out, declared outside, keeps the result for the comparison.
            recsort s(r.budget, t.path() + "/run");
            for (const std::string &x : in)
                ASSERT_TRUE(s.add(x.data(), x.size())) << r.name;
            ASSERT_TRUE(s.sort()) << r.name;
            EXPECT_EQ(s.spilled() > 0, r.spills) << r.name;
            // Looked at between sort and drain, while the runs are still needed. Without this the
            // later check for an empty directory would prove little.
            if (r.spills) {
                EXPECT_GT(dirnames(t.path()).size(), 0u) << r.name;
            }
            ASSERT_TRUE(s.drain(out)) << r.name;
        }
        // Compared inside EXPECT_TRUE, so a mismatch reports the row's name and does not dump
        // thousands of binary strings.
        EXPECT_TRUE(out.got == want) << r.name;
        EXPECT_EQ(dirnames(t.path()).size(), 0u) << r.name << ": scratch files left";
    }
}

// The blocks share one directory, and each sorter is gone when its block ends, so the check on the
// last line covers the failed sorters as well as the successful ones.
TEST(recsort, limits) {
    tempdir t;
    {
        SCOPED_TRACE("nothing added");
        recsort s(4096, t.path() + "/run");
        collect out;
        ASSERT_TRUE(s.sort());
        ASSERT_TRUE(s.drain(out));
        EXPECT_TRUE(out.got.empty());
    }
    {
        SCOPED_TRACE("a string longer than the budget allows fails, and so does all after");
        recsort s(4096, t.path() + "/run");
        const std::string big(s.maxlen() + 1, 'x');
        EXPECT_TRUE(s.add("a", 1));
        EXPECT_FALSE(s.add(big.data(), big.size()));
        EXPECT_FALSE(s.add("b", 1));
        EXPECT_FALSE(s.sort());
    }
    {
        SCOPED_TRACE("the longest string it takes goes through the runs whole");
        recsort s(4096, t.path() + "/run");
        std::vector<std::string> in;
        // Thirty letters in strictly falling byte order, capitals being below small letters, so
        // the sort has to turn the whole input round.
        for (char c : std::string("zyxwvutsrqponmlkjihgfedcbaZYXW"))
            in.push_back(std::string(s.maxlen(), c));
        for (const std::string &x : in)
            ASSERT_TRUE(s.add(x.data(), x.size()));
        collect out;
        ASSERT_TRUE(s.sort());
        EXPECT_GT(s.spilled(), 0u);
        ASSERT_TRUE(s.drain(out));
        EXPECT_TRUE(out.got == reference(in));
    }
    {
        SCOPED_TRACE("runs that cannot be written");
        recsort s(4096, t.path() + "/nodir/run");
        bool ok = true;
        // At most 200 * 10 = 2000 bytes of text go in, less than the budget of 4096, so the
        // expected failure depends on the sorter turning to its run file before the text alone
        // would fill the budget.
        for (int i = 0; i < 200 && ok; i++)
            ok = s.add("0123456789", 10);
        EXPECT_FALSE(ok);
        EXPECT_FALSE(s.sort());
    }
    EXPECT_EQ(dirnames(t.path()).size(), 0u);
}

// A sink that refuses stops the drain with a failure, in memory and from runs.
TEST(recsort, sinkrefuses) {
    struct refuse final : recsink {
        int left = 3;
        // The decrement comes after the test: left goes 3, 2, 1 for three accepted strings, and
        // the fourth call finds 0 and refuses.
        bool put(const unsigned char *, size_t) override { return left-- > 0; }
    };
    for (size_t budget : {size_t(1) << 20, size_t(4096)}) {
        tempdir t;
        recsort s(budget, t.path() + "/run");
        for (int i = 0; i < 500; i++) {
            // 7919 and 500 have no common factor, so i * 7919 % 500 takes each value from 0 to 499
            // once, in scattered order: 0, 419, 338 and so on.
            const std::string x = std::to_string(i * 7919 % 500);
            ASSERT_TRUE(s.add(x.data(), x.size()));
        }
        ASSERT_TRUE(s.sort());
        refuse out;
        EXPECT_FALSE(s.drain(out)) << budget;
    }
}

TEST(rbuf, lines) {
    tempdir t;
    // 113 bytes in all: an empty second line, a third line of 103 characters, and a last line
    // without a newline.
    const std::string p = t.write("f", "one\n\ntwo" + std::string(100, 'x') + "\nlast");
    struct row {
        const char *name;
        size_t cap;
        bool grow;
        std::vector<std::string> want;
        bool toolong;
    } rows[] = {
        {"a buffer larger than every line",
         4096,
         false,
         {"one", "", "two" + std::string(100, 'x'), "last"},
         false},
        {"a buffer that grows for a long line",
         8,
         true,
         {"one", "", "two" + std::string(100, 'x'), "last"},
         false},
        {"a line longer than a fixed buffer stops the reading", 8, false, {"one", ""}, true},
    };
    for (const row &r : rows) {
        rbuf in(r.cap, r.grow);
        ASSERT_TRUE(in.open(p.c_str()));
        std::vector<std::string> got;
        std::vector<bool> nls;
        std::string_view v;
        bool nl;
        while (in.line(v, nl)) {
            // v is only a view, so its bytes are copied before the next call to line can reuse the
            // buffer.
            got.emplace_back(v);
            nls.push_back(nl);
        }
        EXPECT_EQ(got, r.want) << r.name;
        // line returns false both at the end of the file and at a line that does not fit; toolong
        // tells the two apart, and neither counts as a read failure.
        EXPECT_EQ(in.toolong(), r.toolong) << r.name;
        EXPECT_FALSE(in.failed()) << r.name;
        if (!r.toolong) {
            // nl is false for the last line alone, which ends with the file. consumed counts the
            // newlines too, so it reaches the full file size.
            EXPECT_EQ(nls, (std::vector<bool>{true, true, true, false})) << r.name;
            EXPECT_EQ(in.consumed(), fs::file_size(p)) << r.name;
        }
    }
    rbuf none(16);
    EXPECT_FALSE(none.open((t.path() + "/missing").c_str()));
}

} // namespace
