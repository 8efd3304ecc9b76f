// The compiler's character codes against the system's iconv: every EUC-JP
// code read to UTF-8 through the generated tables, and every Unicode value
// to Shift-JIS, as iconv converts them.
#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>

#include "kotomaru-mkdict/sjis.h"
#include "support/testutil.h"

// Every one-, two- and three-byte sequence a code can begin with (each
// first byte, each second byte, and 8F with each pair), cut ones too, and
// the codes inside text.
TEST(sjis, euctou8agreeswithiconv) {
    iconv_t cd = iconv_open("UTF-8", "EUC-JP");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    size_t mismatches = 0, read = 0;
    auto check = [&](const std::string &in) {
        std::string want, have;
        const bool ok = iconvall(cd, in, want);
        const bool got = euctou8(in, have);
        read += ok;
        if ((got != ok || (ok && have != want)) && mismatches++ < 10)
            ADD_FAILURE() << hexof(in) << ": " << got << " " << hexof(have) << ", iconv " << ok
                          << " " << hexof(want);
    };
    for (int a = 0; a <= 0xFF; a++) {
        check(std::string(1, static_cast<char>(a)));
        for (int b = 0; b <= 0xFF; b++) {
            const std::string two{static_cast<char>(a), static_cast<char>(b)};
            check(two);
            if (a == 0x8F)
                for (int c = 0; c <= 0xFF; c++)
                    check(two + static_cast<char>(c));
        }
    }
    EXPECT_GT(read, 6000u + 6000u + 60u);
    check("a\xA4\xA2"
          "b\x8E\xB1\x8F\xAB\xD7"
          "c");
    check("a\xA4\xA2\xA4");
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0u);
}

// Each value of the Basic Multilingual Plane, and a sample of the planes
// above (the generated table itself is checked value by value with the
// output writer's tests), inside text: what iconv converts comes out
// as iconv has it, unless it lands among the codes from 0xF0 up (then, as
// for anything iconv refuses, a stand-in, 〓 with subst, or a failure that
// names the value).
TEST(sjis, u8tosjisagreeswithiconv) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    size_t mismatches = 0, converted = 0;
    for (uint32_t c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 97) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Appended, not "a" + ...: GCC 12 at -O2 takes that for an overlapping copy.
        std::string in = "a";
        in += utf8of(c);
        in += "b";
        std::string want, have;
        const bool ok = iconvall(cd, in, want) &&
                        static_cast<unsigned char>(want[1]) < 0xF0; // the one code after 'a'
        char32_t bad = 0;
        long nsubst = 0;
        const bool got = u8tosjis(in, have, &bad, false, &nsubst);
        converted += ok;
        bool right = ok ? got && have == want : !got ? bad == c && have == "a" : have.size() == 4;
        std::string subst;
        if (!ok && !u8tosjis(in, subst, &bad, true, &nsubst)) right = false;
        if (!right && mismatches++ < 10)
            ADD_FAILURE() << "U+" << std::hex << c << ": " << got << " " << hexof(have)
                          << ", iconv " << ok << " " << hexof(want);
    }
    EXPECT_GT(converted, 7000u);
    std::string out;
    char32_t bad = 0;
    EXPECT_FALSE(u8tosjis("a\xFF", out, &bad));
    EXPECT_EQ(bad, 0xFFFFFFFFu);
    iconv_close(cd);
    EXPECT_EQ(mismatches, 0u);
}
