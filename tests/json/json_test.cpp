// The JSON encoder: escapes, malformed UTF-8, and internal text converted
// exactly as the UTF-8 output prints it (the output writer is the oracle);
// the writer's lines handed on in batches.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <vector>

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

TEST(json, wholeconversion) {
    // Whether a conversion took all of its text in whole characters: what
    // lets a headword's conversion stand for the start of its text.
    ASSERT_EQ(loadgaiji(), 0);
    settings.kcode = kcodeutf8;
    struct row {
        const char *name;
        std::string in;
        bool whole;
    } rows[] = {
        {"empty", "", true},
        {"kana", "あい", true},
        {"external character", h("F0B8"), true},
        {"second byte 5C", h("835C"), true},
        {"lone lead at the end", "あ" + h("82"), false},
        {"half-width katakana alone at the end", h("B1"), false},
        {"NUL", std::string("a\0b", 3), false},
        {"lead and NUL", h("82 00"), false},
        {"external lead and NUL", h("F0 00"), false},
        {"long", std::string(5000, 'a') + "あ", true},
        {"long, cut", std::string(5000, 'a') + h("82"), false},
    };
    for (const auto &r : rows) {
        // Through a small buffer too, so that the long texts take several
        // calls; the flag is the last call's.
        for (const size_t room : {size_t{65536}, size_t{100}}) {
            std::vector<char> buf(room + jsonslack);
            std::string got;
            bool whole = !r.whole;
            const char *p = r.in.data(), *end = p + r.in.size();
            do {
                char *o = jsonsjisto(buf.data(), buf.data() + room, p, end, false, &whole);
                got.append(buf.data(), o);
            } while (p != end);
            EXPECT_EQ(whole, r.whole) << r.name << ", room " << room;
            std::string want;
            jsonsjisin(want, r.in);
            EXPECT_EQ(hexof(got), hexof(want)) << r.name << ", room " << room;
        }
    }
}

TEST(json, headwordstartsthetext) {
    // An entry's text that begins with its headword takes the headword's
    // conversion for that part only when it is the same: not when the
    // headword ends with a lead byte that pairs with the text's next byte,
    // nor when a NUL ends the text's conversion inside it.
    struct row {
        const char *name;
        std::string head, stored;
    } rows[] = {
        {"first line", "あい", "あい\r本文\r"},
        {"second byte 5C", "ソ", "ソ\\\r"},
        {"not the text's start", "かぎ", "あい\r"},
        {"empty headword", "", "あい\r"},
        {"lone lead pairing in the text", "あ" + h("82"), "あ" + h("82A2") + "\r"},
        {"half-width katakana pairing in the text", h("B1"), h("B1") + "\"\r"},
        {"NUL in the headword", std::string("a\0b", 3), std::string("a\0b\r", 4)},
    };
    for (const auto &r : rows) {
        std::string lf = r.stored;
        std::replace(lf.begin(), lf.end(), '\r', '\n');
        const std::string want = "{\"headword\":" + sjis(r.head) +
                                 ",\"position\":\"1.0\",\"text\":" + sjis(lf) + ",\"links\":[]}\n";
        for (const size_t batch : {size_t{0}, size_t{1} << 20}) {
            emitted e;
            jsonwriter w(keep, &e);
            w.setbatch(batch);
            w.entry({r.head, {1, 0}, nullptr, r.stored});
            w.finish();
            EXPECT_EQ(hexof(e.text), hexof(want)) << r.name << ", batch " << batch;
        }
    }
}

TEST(json, positionsbypage) {
    // Runs of entries on one page, and pages whose numbers change length.
    const textpos at[] = {{9, 1}, {9, 22}, {10, 0},          {10, 31999},
                          {9, 7}, {0, 0},  {4294967295u, 5}, {4294967295u, 4294967295u}};
    const char *want[] = {"9.1", "9.22", "10.0",         "10.31999",
                          "9.7", "0.0",  "4294967295.5", "4294967295.4294967295"};
    for (const size_t batch : {size_t{0}, size_t{1} << 20}) {
        emitted e;
        jsonwriter w(keep, &e);
        w.setbatch(batch);
        for (const textpos &p : at)
            w.entry({std::nullopt, p, nullptr, "a\r"});
        w.finish();
        std::istringstream lines(e.text);
        std::string line;
        size_t i = 0;
        while (std::getline(lines, line)) {
            ASSERT_LT(i, std::size(want));
            EXPECT_EQ(nlohmann::json::parse(line).at("position"), want[i])
                << i << ", batch " << batch;
            i++;
        }
        EXPECT_EQ(i, std::size(want));
    }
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
