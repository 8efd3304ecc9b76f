// External characters: the built-in list, hexbyte, setgaiji, the -g file
// reader with its line-numbered messages, and the -zg dump.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "base/message.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {
const std::optional<std::string> &sub(int l, int t) {
    return gaijitab[(l - 0xF0) * 192 + (t - 0x40)];
}

int setcount() {
    int n = 0;
    for (const auto &e : gaijitab)
        n += e.has_value();
    return n;
}

// Reads the bytes as the -g file; returns what readgaiji printed.
std::string readfile(const std::string &bytes, int *rc = nullptr) {
    tempdir t;
    settings.gaijifile = t.write("gaiji.txt", bytes);
    int r = 0;
    std::string out = capture([&] { r = readgaiji(); });
    if (rc) *rc = r;
    settings.gaijifile.reset();
    return out;
}

std::string errline(int n) {
    return msgfmt("kotomaru: 外字ファイル %%s の%d行めにエラーがあります\n", n);
}

// The messages for the given line numbers, with the file name cut out.
std::string nameless(const std::string &out) {
    std::string r = out;
    for (size_t p; (p = r.find("/tmp/")) != std::string::npos;) {
        size_t e = r.find(' ', p);
        r.replace(p, e - p, "%s");
    }
    return r;
}
} // namespace

TEST(gaiji, builtinlist) {
    ASSERT_EQ(loadgaiji(), 0);
    EXPECT_EQ(setcount(), 259);
    // In code order, each "LLTT\ttext".
    for (int i = 0; i < builtingaijicount; i++) {
        ASSERT_EQ(builtingaiji[i][4], '\t') << i;
        if (i > 0) {
            EXPECT_LT(std::strncmp(builtingaiji[i - 1], builtingaiji[i], 4), 0) << i;
        }
    }
    struct row {
        int l, t;
        std::string text;
    } rows[] = {
        {0xF0, 0xB8, "kg"},
        {0xF0, 0xCB, h("8169 8CF6 816A")},                   // （公）
        {0xF1, 0xEE, h("5B 8FE3 89BA 8B74 82CC 83B6 5D")},   // [上下逆のΩ]
        {0xF2, 0x4F, h("834A 814B")},                        // カ゜
        {0xF4, 0xB2, h("814A")},                             // ゛
        {0xF7, 0x95, h("816B 3130 816C")},                   // 〔10〕
        {0xF7, 0xDC, h("816B 93AE 89E6 2F 89B9 90BA 816C")}, // 〔動画/音声〕
        {0xF7, 0xF4, " I"},
        {0xF7, 0xF5, " II"},
        {0xF7, 0xFB, " V"},
        {0xF7, 0xFC, "[o]"},
        {0xF8, 0x40, "[sh]"},
        {0xF8, 0x51, h("33 81E3")},       // 3√
        {0xF8, 0x6B, h("5B 69 814C 5D")}, // [i´]
        {0xF8, 0x74, h("81F0")},          // Å
        {0xF8, 0x8D, h("5B 61 8160 5D")}, // [a～]
        {0xF8, 0xB6, "[t|]"},
        {0xF8, 0xBF, h("5B 7A 814C 5D")}, // [z´], the last
    };
    for (const auto &r : rows) {
        ASSERT_TRUE(sub(r.l, r.t).has_value()) << std::hex << r.l << r.t;
        EXPECT_EQ(hexof(*sub(r.l, r.t)), hexof(r.text)) << std::hex << r.l << r.t;
    }
    EXPECT_FALSE(sub(0xF0, 0xB7).has_value());
    EXPECT_FALSE(sub(0xF5, 0x40).has_value());
}

TEST(gaiji, hexbyte) {
    struct row {
        const char *in;
        int value;
        int advance;
    } rows[] = {
        {"a5", 0xA5, 2}, {"A5", 0xA5, 2}, {"0f", 0x0F, 2}, {"FFx", 0xFF, 2}, {"g5", -1, 1},
        {"5g", -1, 2},   {" 5", -1, 1},   {"5", -1, 1},    {"", -1, 0}, // never past the terminator
    };
    for (const auto &r : rows) {
        const char *p = r.in;
        EXPECT_EQ(hexbyte(&p), r.value) << r.in;
        EXPECT_EQ(p - r.in, r.advance) << r.in;
    }
}

TEST(gaiji, setgaiji) {
    struct row {
        const char *entry;
        int rc;
        int l = 0, t = 0;
        const char *text = nullptr;
    } rows[] = {
        {"f0b8\tkilogram", 0, 0xF0, 0xB8, "kilogram"},
        {"F0B8 kilo gram", 0, 0xF0, 0xB8, "kilo gram"},
        {"f8ff  two", 0, 0xF8, 0xFF, " two"},
        {"f040\t", 0, 0xF0, 0x40, ""},
        {"e0a1\tx", -1},
        {"f9a1\tx", -1},
        {"f03f\tx", -1},
        {"f0b8x text", -1},
        {"f0b8", -1},
        {"f0g8\tx", -1},
        {" f0b8\tx", -1},
        {"", -1},
        {nullptr, -1},
    };
    for (const auto &r : rows) {
        resetall();
        EXPECT_EQ(setgaiji(r.entry), r.rc) << (r.entry ? r.entry : "null");
        if (r.rc == 0) {
            ASSERT_TRUE(sub(r.l, r.t).has_value());
            EXPECT_EQ(*sub(r.l, r.t), r.text);
        } else {
            EXPECT_EQ(setcount(), 0) << r.entry;
        }
    }
}

TEST(gaiji, readfile) {
    loadgaiji();
    int rc = 0;
    std::string out = readfile("; substitutes of our own\n"
                               "f0b8\tkilogram\n"
                               "\n"
                               "f8a9\tn~\tthe tilde\n"
                               "f0b9  cc\r\n"
                               "e0a1\tx\n"
                               "f03f\tx\n"
                               "f0b8x text\n"
                               "f0cb\n"
                               " f0cb\tx\n"
                               "f0d0\t\n"
                               "F0dC\tone",
                               &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(nameless(out), errline(6) + errline(7) + errline(8) + errline(9) + errline(10));
    EXPECT_EQ(*sub(0xF0, 0xB8), "kilogram");
    EXPECT_EQ(*sub(0xF8, 0xA9), "n~");
    EXPECT_EQ(*sub(0xF0, 0xB9), " cc");
    EXPECT_EQ(*sub(0xF0, 0xCB), "（公）"); // the bad lines changed nothing
    EXPECT_EQ(*sub(0xF0, 0xD0), "");
    EXPECT_EQ(*sub(0xF0, 0xDC), "one");
    EXPECT_EQ(capture([] { putmsg("\xF0\xB8/\xF0\xD0/"); }), "kilogram//");

    resetall();
    EXPECT_EQ(readfile("f0b8\tkg\nf0b8\tagain\n", &rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(*sub(0xF0, 0xB8), "again"); // the later line wins
}

TEST(gaiji, longlinesandnul) {
    // Every line of the file is one line, however long: its number is its
    // place in the file, and one whose entry does not end within its first
    // 127 bytes is one error (the entry is left as it was). Past a tab
    // after the text, and in a comment, anything may follow.
    const std::string k122(122, 'k');
    struct row {
        const char *name;
        std::string file, out;
        std::optional<std::string> f0b8; // the entry afterwards
    } rows[] = {
        {"a line of 3,005 bytes", "f0b8\t" + std::string(3000, 'k') + "\nf0b9\tcc\nbad\n",
         errline(1) + errline(3), std::nullopt},
        {"a line of a megabyte", "f0b8\t" + std::string(1 << 20, 'k') + "\nbad\n",
         errline(1) + errline(2), std::nullopt},
        {"127 bytes and the newline", "f0b8\t" + k122 + "\nbad\n", errline(2), k122},
        {"127 bytes, CR and LF", "f0b8\t" + k122 + "\r\nbad\n", errline(2), k122},
        {"126 bytes, CR and LF", "f0b8\t" + k122.substr(1) + "\r\nbad\n", errline(2),
         k122.substr(1)},
        {"128 bytes and the newline", "f0b8\t" + k122 + "k\nbad\n", errline(1) + errline(2),
         std::nullopt},
        {"a long line at the end, without a newline", "f0b8\t" + std::string(300, 'k'), errline(1),
         std::nullopt},
        {"a long comment after the text", "f0b8\tkilo\t" + std::string(500, 'c') + "\nbad\n",
         errline(2), "kilo"},
        {"a long comment line", ";" + std::string(500, 'c') + "\nbad\n", errline(2), std::nullopt},
        {"a long line of blanks after the code", "f0b8" + std::string(300, ' ') + "\nbad\n",
         errline(1) + errline(2), std::nullopt},
    };
    for (const row &r : rows) {
        resetall();
        int rc = 0;
        EXPECT_EQ(nameless(readfile(r.file, &rc)), r.out) << r.name;
        // The lines after a long one are read as they come.
        if (r.file.find("f0b9\tcc\n") != std::string::npos) {
            EXPECT_EQ(*sub(0xF0, 0xB9), "cc") << r.name;
        }
        EXPECT_EQ(rc, -1) << r.name;
        EXPECT_EQ(sub(0xF0, 0xB8), r.f0b8) << r.name;
    }

    // A NUL byte ends the line's text; a line that starts with one is empty.
    resetall();
    std::string out = readfile(std::string("f0b8\tk\0g\n", 9) + std::string("\0f0b9\tx\n", 8) +
                               std::string("f0ba\0\n", 6) + "f0bb\tok\n");
    EXPECT_EQ(nameless(out), errline(3));
    EXPECT_EQ(*sub(0xF0, 0xB8), "k");
    EXPECT_FALSE(sub(0xF0, 0xB9).has_value());
    EXPECT_EQ(*sub(0xF0, 0xBB), "ok");
}

TEST(gaiji, missingfile) {
    loadgaiji();
    settings.gaijifile = "/nonexistent/gaiji.txt";
    int rc = 0;
    EXPECT_EQ(capture([&] { rc = readgaiji(); }),
              "kotomaru: 外字ファイル /nonexistent/gaiji.txt がオープンできません\n");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(*sub(0xF0, 0xB8), "kg");
    settings.gaijifile.reset();
    EXPECT_EQ(readgaiji(), 0);
    // A directory is not a file of substitutes either, nor a FIFO (whose
    // opening would wait for a writer) or a device.
    tempdir t;
    fifofile fifo(t.path() + "/gaiji.txt");
    for (const std::string &p : {t.path(), fifo.path(), std::string("/dev/null")}) {
        settings.gaijifile = p;
        EXPECT_EQ(capture([&] { rc = readgaiji(); }),
                  "kotomaru: 外字ファイル " + p + " がオープンできません\n");
        EXPECT_EQ(rc, -1);
    }
}

TEST(gaiji, dump) {
    setgaiji("f8ff\tlast");
    setgaiji("f040\t");
    setgaiji("f0b8\tkg");
    EXPECT_EQ(capture([] { dumpgaiji(); }), "《外字表》\nf040\t\nf0b8\tkg\nf8ff\tlast\n\n");
}

TEST(gaiji, utf8fileunderutf8output) {
    // Under -cu a file that is UTF-8 throughout holds UTF-8 texts, kept as
    // written (characters outside code page 932 included), a byte-order mark
    // in front passed over; the line rules are those of every file.
    settings.kcode = kcodeutf8;
    loadgaiji();
    int rc = 0;
    std::string out = readfile(u8s(u8"\uFEFFf0b8\t\u01D8\U0001F600kg\n"
                                   u8"; a comment\n"
                                   u8"f0b9 ＣＣ\r\n"
                                   u8"f8a9\t\u00F1\tcomment\n"
                                   u8"e0a1\tx\n"),
                               &rc);
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(nameless(out), cp932toutf8(errline(5)));
    EXPECT_EQ(*sub(0xF0, 0xB8), u8s(u8"\u01D8\U0001F600kg"));
    EXPECT_EQ(*sub(0xF0, 0xB9), u8s(u8"ＣＣ"));
    EXPECT_EQ(*sub(0xF8, 0xA9), u8s(u8"\u00F1"));
    EXPECT_EQ(capture([] { putmsg("\xF0\xB8/\xF0\xCB/\xF8\xA9"); }),
              u8s(u8"\u01D8\U0001F600kg/（公）/\u00F1")); // the built-in ones as before
    const std::string dump =
        cp932toutf8("《外字表》\n") + u8s(u8"f0b8\t\u01D8\U0001F600kg\nf0b9\tＣＣ\nf0cb\t（公）\n");
    EXPECT_EQ(capture([] { dumpgaiji(); }).substr(0, dump.size()), dump);

    // A file that is not UTF-8 is Shift-JIS, as under the other codes.
    resetall();
    settings.kcode = kcodeutf8;
    EXPECT_EQ(readfile("f0b8\t新しい\n", &rc), "");
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(*sub(0xF0, 0xB8), "新しい");
    EXPECT_EQ(capture([] { putmsg("\xF0\xB8"); }), u8s(u8"新しい"));
    // One malformed sequence anywhere makes the whole file Shift-JIS.
    resetall();
    settings.kcode = kcodeutf8;
    readfile(u8s(u8"f0b8\t\u01D8\nf0b9\t") + "\xE3\x81" + "\n");
    EXPECT_EQ(hexof(*sub(0xF0, 0xB8)), hexof(u8s(u8"\u01D8")));
    EXPECT_EQ(capture([] { putmsg("\xF0\xB8"); }), "[c798]"); // that pair has no character

    // A character at the end of what is read of a line is kept whole, or
    // the line is too long: no text keeps a character cut in two.
    resetall();
    settings.kcode = kcodeutf8;
    out = readfile("f0b8\t" + std::string(119, 'k') + u8s(u8"\u3042") + "\n" + "f0b9\t" +
                   std::string(121, 'k') + u8s(u8"\u3042") + "\n");
    EXPECT_EQ(*sub(0xF0, 0xB8), std::string(119, 'k') + u8s(u8"\u3042")); // 127 bytes
    EXPECT_FALSE(sub(0xF0, 0xB9).has_value()); // 126 bytes and a lead byte would fit
    EXPECT_EQ(nameless(out), cp932toutf8(errline(2)));
}

TEST(gaiji, utf8fileunderothercodes) {
    // The other codes keep the old rule: the file is Shift-JIS (a byte-order
    // mark is part of its first line).
    for (int16_t code : {kcodesjis, kcodeeuc, kcodejis}) {
        resetall();
        settings.kcode = code;
        int rc = 0;
        std::string out = readfile(u8s(u8"\uFEFFf0b8\tx\nf0b9\tcc\n"), &rc);
        EXPECT_EQ(rc, -1) << code;
        EXPECT_EQ(nameless(out), sjisto(errline(1), code == kcodeeuc   ? 'e'
                                                    : code == kcodejis ? 'j'
                                                                       : 's'))
            << code;
        EXPECT_EQ(*sub(0xF0, 0xB9), "cc") << code;
    }
}
