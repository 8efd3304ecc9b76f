// The table of output codes: each row is found by its value and its -c
// letter, and the codes that convert text say how.
#include <gtest/gtest.h>

#include <set>

#include "text/codes.h"

TEST(codes, rowsbyvalueandletter) {
    std::set<char> letters;
    for (int i = 0; i < outcodecount; i++) {
        const outcode &o = outcodes[i];
        EXPECT_EQ(o.code, i) << o.name;
        EXPECT_EQ(&outcodeof(o.code), &o) << o.name;
        EXPECT_TRUE(letters.insert(o.letter).second) << o.name;
        EXPECT_EQ(outcodeofletter(o.letter), &o) << o.name;
        EXPECT_EQ(outcodeofletter(static_cast<char>(o.letter - 'a' + 'A')), &o) << o.name;
        EXPECT_NE(o.pair, nullptr) << o.name;
        EXPECT_NE(o.input, nullptr) << o.name;
    }
    EXPECT_EQ(outcodeofletter('x'), nullptr);
    EXPECT_EQ(outcodeofletter('\0'), nullptr);
    // A value that is no code has Shift-JIS's row, the documented default.
    EXPECT_EQ(outcodeof(-1).code, kcodesjis);
    EXPECT_EQ(outcodeof(outcodecount).code, kcodesjis);
}

// What the writer and the term conversion rely on: one code copies runs as
// they are (Shift-JIS), one shifts (JIS), one is UTF-8.
TEST(codes, kinds) {
    EXPECT_EQ(outcodeof(kcodesjis).run, nullptr);
    EXPECT_TRUE(outcodeof(kcodejis).escapes);
    EXPECT_TRUE(outcodeof(kcodeutf8).utf8);
    EXPECT_TRUE(outcodeof(kcodesjis).lowtrail);
    for (const outcode &o : outcodes) {
        char buf[8] = {};
        // あ (82 A0) in each code.
        const size_t n = o.pair(0x82, 0xA0, buf);
        const std::string got(buf, n);
        const std::string want = o.code == kcodejis    ? "\x24\x22"
                                 : o.code == kcodeeuc  ? "\xA4\xA2"
                                 : o.code == kcodeutf8 ? "\xE3\x81\x82"
                                                       : "\x82\xA0";
        EXPECT_EQ(got, want) << o.name;
    }
}
