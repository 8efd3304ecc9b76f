// UTF-8 output and input: the generated code page 932 tables against the
// system's iconv in both directions, unmapped codes, typed UTF-8 terms back
// to Shift-JIS, and names in messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <iconv.h>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/codes.h"
#include "text/output.h"
#include "text/utf8.h"

namespace {
std::string putmsgutf8(const std::string &s) {
    return capture([&] { putmsg(s.c_str()); });
}

} // namespace

// The tables are built into the program from the build system's iconv; here
// every entry is held against iconv again, through the functions that read
// the tables: each lead byte 0x81..0xFF with each second byte, and each
// Unicode value, surrogates and values past U+10FFFF included.
TEST(utf8, tablesagreewithiconv) {
    iconv_t out = iconv_open("UTF-8", "CP932"), in = iconv_open("CP932", "UTF-8");
    ASSERT_NE(out, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(in, reinterpret_cast<iconv_t>(-1));
    size_t mismatches = 0, mapped = 0;
    for (int l = 0x81; l <= 0xFF; l++)
        for (int t = 0x01; t <= 0xFF; t++) {
            const std::string pair{static_cast<char>(l), static_cast<char>(t)};
            std::string want;
            if (!iconvall(out, pair, want, 7)) {
                char form[8];
                want.assign(form, codeform(l, t, form));
            } else {
                mapped++;
            }
            char got[8];
            const std::string have(got, utf8pair(l, t, got));
            if (have != want && mismatches++ < 10)
                ADD_FAILURE() << "pair " << hexof(pair) << ": " << hexof(have) << ", iconv "
                              << hexof(want);
        }
    EXPECT_GT(mapped, 7000u);

    size_t typed = 0;
    for (uint32_t c = 1; c <= 0x1FFFFF; c++) {
        const std::string s = utf8of(c);
        std::string want, have;
        const bool ok = iconvall(in, s, want, 8);
        const bool got = utf8tosjis(s.c_str(), have);
        typed += ok;
        if ((got != ok || (ok && have != want)) && mismatches++ < 10)
            ADD_FAILURE() << "U+" << std::hex << c << ": " << got << " " << hexof(have)
                          << ", iconv " << ok << " " << hexof(want);
    }
    EXPECT_GT(typed, 7000u);

    // Forms that are not UTF-8, refused by both.
    for (const char *bad : {"c080", "c1bf", "e08080", "eda080", "f0808080", "f4908080", "f8888080",
                            "80", "bf", "e381", "e3a4", "fe", "ff", "41e3"}) {
        const std::string s = h(bad);
        std::string want, have;
        EXPECT_EQ(utf8tosjis(s.c_str(), have), iconvall(in, s, want, 16)) << bad;
    }
    iconv_close(out);
    iconv_close(in);
    EXPECT_EQ(mismatches, 0u);
}

TEST(utf8, everymappedpairmatchesiconv) {
    settings.kcode = kcodeutf8;
    // Every double-byte character of the main ranges, one message.
    std::string text;
    for (int l : {0x81, 0x82, 0x83, 0x84, 0x87, 0x88, 0x89, 0x9F, 0xE0, 0xEA, 0xED, 0xEE, 0xEF})
        for (int t = 0x40; t <= 0xFC; t++) {
            if (t == 0x7F) continue;
            std::string pair{static_cast<char>(l), static_cast<char>(t)};
            iconv_t cd = iconv_open("UTF-8", "CP932");
            char out[8];
            char *ip = pair.data(), *op = out;
            size_t il = 2, ol = 8;
            bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1);
            iconv_close(cd);
            if (ok) text += pair;
        }
    text += "ascii 0123\n";
    EXPECT_TRUE(putmsgutf8(text) == cp932toutf8(text));
}

TEST(utf8, unmappedpairsprintincodeform) {
    settings.kcode = kcodeutf8;
    struct row {
        std::string in, want;
    } rows[] = {
        {h("82a0"), u8s(u8"\u3042")},       // hiragana a
        {h("8160"), u8s(u8"\uff5e")},       // the code page's full-width tilde
        {h("85 40"), "[8540]"},             // unassigned row
        {h("81 0a"), "[810a]"},             // trail byte below the range
        {h("b1b2"), u8s(u8"\uff71\uff72")}, // half-width katakana taken as a pair
        {h("80"), "[80]"},
        {h("f9a1"), "[f9a1]"}, // external character without a substitute
    };
    for (const auto &r : rows)
        EXPECT_EQ(putmsgutf8(r.in), r.want) << hexof(r.in);
}

TEST(utf8, substitutesandfoldingcountcolumnsasbefore) {
    settings.kcode = kcodeutf8;
    gaijitab[(0xF0 - 0xF0) * gaijicols + (0xB8 - 0x40)] = "kg";
    settings.width = 4;
    std::string out = capture([] { puttext("\x82\xa0\x82\xa2\x82\xa4\xf0\xb8"); });
    EXPECT_EQ(out, u8s(u8"\u3042\u3044\n\u3046kg"));
}

TEST(utf8, typedtermsbecomeshiftjis) {
    settings.kcode = kcodeutf8;
    const char *s = tosjis(u8s(u8"あい*").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s), h("82a0 82a2 2a"));
    EXPECT_EQ(std::string(tosjis(u8s(u8"亜ｱ～").c_str())), h("889f b1 8160"));
    EXPECT_EQ(tosjis(u8s(u8"\u00e9").c_str()), nullptr); // no Shift-JIS form
    EXPECT_EQ(tosjis("\xff\xfe"), nullptr);              // not UTF-8
    EXPECT_EQ(tosjis("\xe3\x81"), nullptr);              // cut sequence
}

TEST(utf8, namesinmessagesprintastyped) {
    settings.kcode = kcodeutf8;
    const std::string dir = u8s(u8"/辞書/ソ表");
    // Appended rather than "[" + name, which GCC 12 at -O3 takes for an
    // overlapping copy (-Wrestrict).
    std::string msg = "[";
    msg += dispname(dir.c_str());
    msg += "]";
    EXPECT_EQ(putmsgutf8(msg), "[" + dir + "]");
    // A character outside the code page becomes '?'; the rest stays readable.
    EXPECT_EQ(dispname(u8s(u8"a\u00e9b").c_str()), "a?b");
    settings.kcode = kcodesjis;
    EXPECT_EQ(dispname("/cdrom"), "/cdrom");
}
