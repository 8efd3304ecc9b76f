// UTF-8 output and input: the code page 932 table against iconv, unmapped
// codes, typed UTF-8 terms back to Shift-JIS, and names in messages.
#include <gtest/gtest.h>

#include <iconv.h>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/output.h"
#include "text/utf8.h"

namespace {
std::string putmsgutf8(const std::string &s) {
    return capture([&] { putmsg(s.c_str()); });
}
} // namespace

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
    std::string msg = "[" + dispname(dir.c_str()) + "]";
    EXPECT_EQ(putmsgutf8(msg), "[" + dir + "]");
    // A character outside the code page becomes '?'; the rest stays readable.
    EXPECT_EQ(dispname(u8s(u8"a\u00e9b").c_str()), "a?b");
    settings.kcode = kcodesjis;
    EXPECT_EQ(dispname("/cdrom"), "/cdrom");
}
