// The JSON encoder: escapes, malformed UTF-8, and internal text converted
// exactly as the UTF-8 output prints it (the output writer is the oracle);
// the writer's lines handed on in batches.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/gaiji.h"
#include "text/output.h"
#include "json/json.h"
#include "json/jsonwriter.h"

namespace {

// The string that a JSON text holds, as a real parser reads it; the parser
// refuses malformed UTF-8.
std::string parsed(const std::string &json) {
    return nlohmann::json::parse(json).get<std::string>();
}

std::string str(const std::string &s) {
    std::string out;
    jsonstr(out, s);
    return out;
}

std::string sjis(const std::string &s) {
    std::string out;
    jsonsjis(out, s);
    return out;
}

TEST(json, strings) {
    const std::string fffd = h("EF BF BD");
    struct row {
        const char *name;
        std::string in, json;
    } rows[] = {
        {"plain", "abc def", "\"abc def\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line ends and tab", "a\nb\r\tc", "\"a\\nb\\r\\tc\""},
        {"other controls", h("01 08 0C 1F 7F"), "\"\\u0001\\b\\f\\u001f\x7f\""},
        {"UTF-8 kept", u8s(u8"たべる€"), "\"" + u8s(u8"たべる€") + "\""},
        {"four-byte character", h("F0 9F 98 80"), "\"" + h("F0 9F 98 80") + "\""},
        {"lone continuation byte", h("61 80 62"), "\"a" + fffd + "b\""},
        {"overlong form", h("C0 AF"), "\"" + fffd + fffd + "\""},
        {"surrogate", h("ED A0 80"), "\"" + fffd + fffd + fffd + "\""},
        {"above U+10FFFF", h("F4 90 80 80"), "\"" + fffd + fffd + fffd + fffd + "\""},
        {"cut at the end", h("E3 81"), "\"" + fffd + fffd + "\""},
        {"Shift-JIS is no UTF-8", h("82A0"), "\"" + fffd + fffd + "\""},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(hexof(str(r.in)), hexof(r.json)) << r.name;
        EXPECT_NO_THROW(parsed(str(r.in))) << r.name;
    }
    EXPECT_EQ(parsed(str("a\"\\\n\x01")), "a\"\\\n\x01");
}

TEST(json, internaltextasutf8output) {
    ASSERT_EQ(loadgaiji(), 0);
    ASSERT_EQ(setgaiji("f0b9 \"q\"\t\\"), 0); // a substitute that needs escapes
    settings.kcode = kcodeutf8;
    struct row {
        const char *name;
        std::string in;
    } rows[] = {
        {"kana and kanji", "たべる【食べる】"},
        {"built-in substitute", h("F0B8") + "x"},
        {"link mark", h("F7DA")},
        {"substitute with quotes and a tab", h("F0B9")},
        {"external character without substitute", h("F0 40")},
        {"lead byte F9 and up", h("F9 40 FC FC")},
        {"pair without a UTF-8 form", h("85 40")},
        {"byte 80", h("61 80 62")},
        {"half-width katakana pair", h("B1 B2")},
        {"lone lead byte at the end", "あ" + h("82")},
        {"control characters", "a\tb\nc" + h("01")},
    };
    for (const auto &r : rows) {
        const std::string json = sjis(r.in);
        std::string want = capture([&] { putmsg(r.in.c_str()); });
        std::string got;
        ASSERT_NO_THROW(got = parsed(json)) << r.name << ": " << hexof(json);
        EXPECT_EQ(hexof(got), hexof(want)) << r.name;
    }
    EXPECT_EQ(parsed(sjis(h("85 40"))), "[8540]");
    EXPECT_EQ(parsed(sjis(h("F0B9"))), "\"q\"\t\\");
}

TEST(json, everypairconverts) {
    // Every lead byte with every second byte, each external character too,
    // comes out as -cu prints it and as valid JSON: a half-width katakana
    // byte pairs with what follows, a quote or a line end too.
    ASSERT_EQ(loadgaiji(), 0);
    settings.kcode = kcodeutf8;
    std::string all;
    for (int l = 0x81; l <= 0xFF; l++)
        for (int t = 0x01; t <= 0xFF; t++) {
            all += static_cast<char>(l);
            all += static_cast<char>(t);
        }
    const std::string want = capture([&] { putmsg(all.c_str()); });
    EXPECT_EQ(parsed(sjis(all)), want);
}

// What a writer hands on: the text, a line end where lineend is set, and
// the number of calls.
struct emitted {
    std::string text;
    int calls = 0;
};

void keep(std::string_view text, bool lineend, void *ctx) {
    auto &e = *static_cast<emitted *>(ctx);
    e.text += text;
    if (lineend) e.text += '\n';
    e.calls++;
}

// Entries, a failure between them and a term after them, through a writer.
emitted lines(size_t batch) {
    emitted e;
    jsonwriter w(keep, &e);
    w.setbatch(batch);
    const std::string head = "\x82\xA0"; // あ
    for (uint32_t i = 0; i < 40; i++) {
        w.entry({head, {1, 10 * i}, nullptr, head + "\r\x82\xA2\r"});
        if (i == 20) w.failure("DAT");
    }
    w.termbegin("a", resultterm::word);
    w.termend();
    w.finish();
    return e;
}

TEST(json, utf8substitutes) {
    // Substitutes held in UTF-8 (a -g file read as UTF-8) are the characters
    // they were written as, as -cu prints them, in the text and in a link's
    // label; only what JSON must escape is escaped, and a byte that is no
    // UTF-8 becomes U+FFFD.
    ASSERT_EQ(loadgaiji(), 0);
    settings.kcode = kcodeutf8;
    struct row {
        int l, t;
        std::string sub;
    } subs[] = {
        {0xF7, 0xA8, u8s(u8"\U0001F600")},
        {0xF0, 0xB8, u8s(u8"\u03B1")},
        {0xF7, 0xDA, u8s(u8"［図］")},
        {0xF0, 0xB9, "\"q\"\\" + h("01")},
    };
    for (const row &s : subs) {
        const int i = (s.l - 0xF0) * gaijicols + (s.t - 0x40);
        gaijitab[i] = s.sub;
        gaijiutf8[i] = true;
    }
    const std::string text = h("F7A8") + "円" + h("F0B8 F7DA") + "x" + h("F0B9 F0CB");
    EXPECT_EQ(parsed(sjis(text)), capture([&] { putmsg(text.c_str()); }));
    EXPECT_EQ(parsed(sjis(text)),
              u8s(u8"\U0001F600円\u03B1［図］x\"q\"\\") + h("01") + u8s(u8"（公）"));
    // A substitute cut inside a character (possible only through the table
    // itself) stays valid JSON.
    gaijitab[0xB8 - 0x40] = h("CE");
    EXPECT_EQ(parsed(sjis(h("F0B8"))), h("EF BF BD"));

    emitted e;
    jsonwriter w(keep, &e);
    w.entry({std::nullopt, {1, 0}, "a"});
    w.link(0xDA, "f.fif");
    w.finish();
    EXPECT_EQ(nlohmann::json::parse(e.text).at("links").at(0).at("label"), u8s(u8"［図］"));
}

TEST(json, batchedlines) {
    // Whatever the batch, the same bytes in the same order: the failure
    // among the entries, the term's object after them all.
    const emitted one = lines(0), small = lines(100), whole = lines(1 << 20);
    EXPECT_EQ(one.calls, 42);
    EXPECT_EQ(small.text, one.text);
    EXPECT_EQ(whole.text, one.text);
    EXPECT_LT(small.calls, one.calls);
    EXPECT_EQ(whole.calls, 2); // the lines at the term, then the term
    EXPECT_NE(one.text.find(R"("links":[]}
{"errors":["DAT"]}
)"),
              std::string::npos);
}

} // namespace
