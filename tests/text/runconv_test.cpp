// The output writer's runs against a model of the byte-at-a-time rules
// (kputc, putmsg and puttext written out plainly here): named texts at the
// edges of the writer's blocks and buffer, then generated texts of every
// kind of byte, in every output code, with and without folding.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>

#include "base/settings.h"
#include "support/testutil.h"
#include "text/output.h"
#include "text/utf8.h"

namespace {

// The substitutes both the writer and the model are given.
const std::map<int, std::string> &subs() {
    // Both sides read this one map: setup copies it into gaijitab, and model::sub looks codes up
    // here. A code added needs a first byte from 0xF0 up and a second from 0x40 up, or the index
    // setup computes goes below its row.
    static const std::map<int, std::string> s = {
        {0xF0B8, "kg"},
        {0xF0CB, h("8169 8CF6 816A")},  // kanji
        {0xF1CB, ""},                   // prints as nothing
        {0xF2A1, h("889F F0B8 41")},    // an external character inside
        {0xF3A1, h("61 62 82")},        // cut inside a character
        {0xF8FF, std::string(40, 'z')}, // wider than any line here
        {0xF7DA, h("8194 907D 94C5")},
    };
    return s;
}

// The rules one byte at a time, as the writer once applied them.
struct model {
    int16_t code = kcodesjis;
    // Last bytes of the JIS escapes: ESC $ in begins two-byte text, ESC ( out returns to single
    // bytes.
    char in = 'B', out = 'B';
    int width = 0;
    std::string o;
    // Output state between calls of kputc: whether JIS two-byte text is on, and a first byte still
    // waiting for its second (0 for none).
    bool shifted = false;
    int pending = 0;

    void esc(char set, char final) {
        o += '\x1b';
        o += set;
        o += final;
    }
    // Writes one Shift-JIS character in the output code. In JIS the first pair of a run brings the
    // escape, so 88 9F alone, ended by kputc(0), gives 1B 24 42 30 21 1B 28 42.
    void pair(int l, int t) {
        if (code == kcodeutf8) {
            char b[8];
            // utf8pair returns the number of bytes it placed in b. UTF-8 has no shift state, so
            // nothing below applies to it.
            o.append(b, utf8pair(l, t, b));
            return;
        }
        if (code == kcodejis && !shifted) {
            esc('$', in);
            shifted = true;
        }
        if (code == kcodejis || code == kcodeeuc) {
            // Leads from 0xE0 move down to follow 0x9F, then each lead covers two JIS rows: second
            // bytes to 0x9E are the odd row, the rest the even one. 88 9F: 0x110 - 0xE0 = 0x30 and
            // 0x9F - 0x7E = 0x21, JIS 3021, and B0 A1 in EUC.
            if (l > 0x9F) l -= 0x40;
            l *= 2;
            if (t <= 0x9E) {
                l -= 0xE1;
                // 0x7F is skipped as a second byte: 0x7E gives 0x5F, and 0x80 must give 0x60.
                if (t >= 0x80) t -= 1;
                t -= 0x1F;
            } else {
                l -= 0xE0;
                t -= 0x7E;
            }
            if (code == kcodeeuc) {
                l += 0x80;
                t += 0x80;
            }
        }
        // Odd pairs can leave the byte range here (lead 0xA0 with second byte 0x40 gives -0x21),
        // and the mask keeps the low byte, 0xDF.
        o += static_cast<char>(l & 0xFF);
        o += static_cast<char>(t & 0xFF);
    }
    void kputc(int c) {
        c &= 0xFF;
        // A zero is no character but the end of a text: it closes an open JIS shift and writes
        // nothing else. It leaves pending alone, so callers must not send a lead byte without its
        // second.
        if (c == 0) {
            if (shifted) esc('(', out);
            shifted = false;
            return;
        }
        // Comes before the lead test, since a second byte may itself be 0x81 or more, as in 88 9F.
        if (pending) {
            pair(pending, c);
            pending = 0;
            return;
        }
        if (c >= 0x81) {
            pending = c;
            return;
        }
        if (shifted) esc('(', out);
        shifted = false;
        // A lone 0x80 would be malformed UTF-8, so it is spelled out; the other codes pass it
        // through.
        if (code == kcodeutf8 && c == 0x80)
            o += "[80]";
        else
            o += static_cast<char>(c);
    }
    std::string sub(int l, int t) {
        auto it = subs().find(l << 8 | t);
        // Being found is what counts, not being non-empty: F1CB has an empty substitute and prints
        // nothing, while the unlisted F9A1 prints as [f9a1].
        if (it != subs().end()) return it->second;
        char b[16];
        std::snprintf(b, sizeof b, "[%02x%02x]", l, t);
        return b;
    }
    // Writes a substitute without looking for external characters in it, so F0 B8 inside one goes
    // out as a plain pair and expansion stops here. There is no closing kputc(0), so a JIS shift
    // stays open into the text that follows.
    void putstr(const std::string &s) {
        const auto *p = reinterpret_cast<const unsigned char *>(s.c_str());
        for (; *p; p++) {
            if (*p >= 0x81) {
                if (!p[1]) break;
                kputc(*p++);
            }
            kputc(*p);
        }
    }
    void putmsg(const std::string &s) {
        const auto *p = reinterpret_cast<const unsigned char *>(s.c_str());
        while (*p) {
            if (*p >= 0xF0) {
                if (!p[1]) break;
                putstr(sub(p[0], p[1]));
                p += 2;
            } else if (*p >= 0x81) {
                // A lead byte cut by the end is dropped, but the break still reaches kputc(0),
                // which closes the shift.
                if (!p[1]) break;
                kputc(p[0]);
                kputc(p[1]);
                p += 2;
            } else {
                kputc(*p++);
            }
        }
        kputc(0);
    }
    void puttext(const std::string &s) {
        // Not just a shortcut: this path expands substitutes through putstr, the loop below
        // through putmsg, and their output can differ.
        if (width <= 0 && code != kcodejis) return putmsg(s);
        const auto *p = reinterpret_cast<const unsigned char *>(s.c_str());
        int col = 0;
        while (*p) {
            if (*p >= 0xF0) {
                if (!p[1]) break;
                const std::string x = sub(p[0], p[1]);
                // The width is the substitute's size in bytes before any expansion: F3A1 counts 3
                // columns though its cut last byte is never written.
                const int w = static_cast<int>(x.size());
                // Holds at column 0 too, so a substitute wider than the line gets a newline before
                // it even at the start of the text.
                if (width > 0 && col + w > width) {
                    kputc('\n');
                    col = 0;
                }
                // putmsg, unlike putstr, expands an external character inside the substitute (F2A1
                // gives 88 9F, kg, A) and ends with kputc(0), so in JIS the shift closes after
                // each substitute.
                putmsg(x);
                col += w;
                p += 2;
            } else if (*p >= 0x81) {
                if (!p[1]) break;
                // A pair is never split over two lines. At width 3 a second pair would need column
                // 4 and moves down; at width 1 a newline precedes each pair.
                if (width > 0 && col + 2 > width) {
                    kputc('\n');
                    col = 0;
                }
                kputc(p[0]);
                kputc(p[1]);
                col += 2;
                p += 2;
            } else if (*p == '\n') {
                kputc('\n');
                col = 0;
                p++;
            } else {
                // Tested before writing, so a line exactly full gets no newline until another
                // character comes; a newline in the text at that point is not doubled.
                if (width > 0 && col >= width) {
                    kputc('\n');
                    col = 0;
                }
                kputc(*p++);
                col++;
            }
        }
        kputc(0);
    }
};

struct codecase {
    const char *name;
    int16_t code;
    char in, out;
};
// JIS appears twice with different final bytes, so that escapes with fixed letters would not pass.
const codecase codes[] = {
    {"sjis", kcodesjis, 'B', 'B'}, {"euc", kcodeeuc, 'B', 'B'},   {"jis", kcodejis, 'B', 'B'},
    {"jis@J", kcodejis, '@', 'J'}, {"utf8", kcodeutf8, 'B', 'B'},
};

void setup(const codecase &c, int width) {
    resetall();
    settings.kcode = c.code;
    settings.kanjiin = c.in;
    settings.kanjiout = c.out;
    settings.width = static_cast<int16_t>(width);
    // One row of gaijicols entries for each first byte from 0xF0, columns counted from 0x40: F0B8
    // is entry 0x78, F1CB is gaijicols + 0x8B.
    for (const auto &[code, s] : subs())
        gaijitab[((code >> 8) - 0xF0) * gaijicols + ((code & 0xFF) - 0x40)] = s;
}

// The writer's output of the text through putmsg and through puttext,
// against the model's, for every code and the given widths.
void expectlikemodel(const std::string &name, const std::string &text,
                     std::initializer_list<int> widths) {
    for (const auto &c : codes)
        for (int w : widths) {
            setup(c, w);
            model m;
            m.code = c.code;
            m.in = c.in;
            m.out = c.out;
            m.width = w;
            m.putmsg(text);
            const std::string msg = m.o;
            // Clearing the output is enough to reuse the model: putmsg ended with kputc(0), so no
            // shift is open, and no lead byte is pending.
            m.o.clear();
            m.puttext(text);
            // The bar keeps the two outputs apart, so bytes moved from the end of one to the start
            // of the other still show.
            const std::string want = msg + "|" + m.o;
            const std::string got = capture([&] { putmsg(text.c_str()); }) + "|" +
                                    capture([&] { puttext(text.c_str()); });
            if (got != want) {
                size_t at = 0;
                while (at < got.size() && at < want.size() && got[at] == want[at])
                    at++;
                // Shows up to 16 bytes before the first difference. at never passes the shorter
                // string's end, so both substr calls stay in range.
                const size_t from = at > 16 ? at - 16 : 0;
                ADD_FAILURE() << name << ", " << c.name << ", width " << w << ": differs at " << at
                              << " of " << want.size() << ": got " << hexof(got.substr(from, 40))
                              << ", want " << hexof(want.substr(from, 40));
                // One failure for a text is enough; its remaining codes and widths are skipped.
                return;
            }
        }
}

std::string rep(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

} // namespace

TEST(runconv, blockandbufferedges) {
    // Fillers that place the next byte at an edge of a 64-byte block: after a63 a pair has its
    // first byte in one block and its second in the next.
    const std::string a63(63, 'a'), a64(64, 'a'), kana = h("82A0 82A2 88 9F");
    struct row {
        const char *name;
        std::string text;
    } rows[] = {
        {"pair across a block's last byte", a63 + h("889F") + std::string(200, 'b')},
        {"pair after a block's last byte", a64 + h("889F") + std::string(200, 'b')},
        {"external character at a block's last byte", a63 + h("F0B8") + std::string(200, 'b')},
        {"external character after a block", a64 + h("F0CB") + std::string(200, 'b')},
        {"lead byte cut by the end after blocks", std::string(300, 'a') + h("88")},
        {"external lead cut by the end after blocks", std::string(300, 'a') + h("F0")},
        {"second bytes from 0xF0 up are no external characters", rep(h("88F0 89F7 41"), 90)},
        {"0x80 alone and as a second byte", rep(h("8380 80 41 80 8380"), 60)},
        {"half-width katakana taken as pairs", rep(h("B1B2 B341"), 80)},
        {"pairs without a UTF-8 form inside blocks", rep(std::string("abc") + h("8540 EB40"), 60)},
        {"a shift held across a substitute", rep(kana, 30) + h("F0CB") + rep(kana, 30)},
        {"a shift ended at a substitute of single bytes", rep(kana, 30) + h("F0B8") + rep(kana, 3)},
        {"substitutes with an external character and a cut", rep(h("F2A1 41 F3A1 82A0 F1CB"), 40)},
        {"unknown external characters", rep(h("F9A1 F03F F0B7 FFFF"), 40)},
        {"long lines of kanji", rep(h("889F"), 500) + "\n" + rep(h("82A0 61"), 400)},
        {"more than the writer's buffer", rep(rep(h("889F"), 37) + rep("word ", 19) + "\n", 300)},
        {"a substitute wider than the line", h("F8FF 41 F8FF")},
        // Texts shorter than a block needs, as most entries are.
        {"short text: a lead cut by the end", std::string("ab") + h("889F 88")},
        {"short text: an external character at its end", std::string("ab") + h("889F F0CB")},
        {"short text: 0x80 at its end", std::string("a") + h("80")},
        {"short text: a lead cut at its 64th byte", a63 + h("88")},
        {"short text: a pair across its first block", a63 + h("889F") + "b"},
        {"short text: an external lead at its last byte of two blocks",
         std::string(127, 'a') + h("F0")},
    };
    // 0 is no folding, 1 is narrower than a pair, and 3 leaves one column over after a pair.
    for (const auto &r : rows)
        expectlikemodel(r.name, r.text, {0, 1, 3, 40});
}

// Texts of random pieces: runs of single bytes, of pairs with leads and
// second bytes at the edges of their ranges, 0x80, external characters with
// and without substitutes, and sometimes a lead byte cut by the end.
TEST(runconv, generatedtexts) {
    // The fixed seed gives the same texts on each run, so a failing number can be run again; an
    // added or removed rng() call changes all the texts after it.
    std::mt19937 rng(14);
    auto pick = [&](const std::vector<int> &v) { return v[rng() % v.size()]; };
    const std::vector<int> leads = {0x81, 0x82, 0x83, 0x84, 0x88, 0x9F,
                                    0xA0, 0xB1, 0xDF, 0xE0, 0xEA, 0xEF};
    // No zero here, as it would end the text early. 0x0A as a second byte must not start a new
    // line, nor 0xF0 an external character.
    const std::vector<int> trails = {0x40, 0x41, 0x7E, 0x7F, 0x80, 0x9E, 0x9F, 0xA0,
                                     0xFC, 0x0A, 0x20, 0xF0, 0xF7, 0xFF, 0x61, 0xDA};
    // The first seven have substitutes, the last five print as their code in brackets.
    const std::vector<int> extcodes = {0xF0B8, 0xF0CB, 0xF1CB, 0xF2A1, 0xF3A1, 0xF8FF,
                                       0xF7DA, 0xF9A1, 0xF03F, 0xF0B7, 0xFFFF, 0xF540};
    for (int n = 0; n < 40; n++) {
        std::string text;
        // 36 short texts, possibly empty, then four of 20000 bytes or more.
        const size_t size = n < 36 ? rng() % 700 : 20000 + rng() % 5000;
        while (text.size() < size) {
            // Each piece is made of whole characters, so the next one starts on a character
            // boundary and a cut lead byte can come only from the line after the loop.
            switch (rng() % 8) {
            case 0:
            case 1:
            case 2: {
                const int len = 1 + static_cast<int>(rng() % 40);
                // The literal has 12 characters, so the index never reaches its terminating zero.
                for (int i = 0; i < len; i++)
                    text += "abc xyz\n\t019"[rng() % 12];
                break;
            }
            case 3:
            case 4:
            case 5: {
                const int len = 1 + static_cast<int>(rng() % 20);
                for (int i = 0; i < len; i++) {
                    text += static_cast<char>(pick(leads));
                    // Three in four are spread over 0x40 to 0xFC, the rest come from the edge
                    // values.
                    text += static_cast<char>(rng() % 4 ? 0x40 + rng() % 0xBD : pick(trails));
                }
                break;
            }
            case 6:
                text += '\x80';
                break;
            default: {
                const int code = pick(extcodes);
                text += static_cast<char>(code >> 8);
                text += static_cast<char>(code & 0xFF);
            }
            }
        }
        if (rng() % 4 == 0) text += static_cast<char>(rng() % 2 ? 0x88 : 0xF0);
        expectlikemodel("generated text " + std::to_string(n), text, {0, 1, 2, 7, 40});
    }
}
