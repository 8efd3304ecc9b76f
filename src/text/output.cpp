// Output writer: kputc's arithmetic Shift-JIS to JIS/EUC conversion with the
// one shift flag, putmsg/puttext on top of it, and tosjis for typed terms.
#include "text/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/message.h"
#include "base/settings.h"
#include "text/intr.h"
#include "text/utf8.h"

std::optional<std::string> gaijitab[gaijirows * gaijicols];

namespace {
struct writerstate {
    bool shifted = false; // JIS kanji set designated on the output
    int pending = 0;      // lead byte waiting for its second byte
    char fallback[16] = {};
    std::string query;
};
writerstate ws;
// Installed by the driver for the run, not part of the writer's state.
void (*usagetext)() = nullptr;

inline void out(int c) {
    putc_unlocked(c, stdout);
}

void pututf8pair(int l, int t) {
    char buf[8];
    fwrite_unlocked(buf, 1, utf8pair(l, t, buf), stdout);
}

void pututf8byte(int c) {
    if (c == 0x80)
        std::fputs(utf8byte80, stdout);
    else
        putc_unlocked(c, stdout);
}

void shiftout() {
    out(0x1B);
    out('(');
    out(settings.kanjiout);
    ws.shifted = false;
}

// Writes the pair (l, t) in the output code.
void putpair(int l, int t) {
    if (settings.kcode == kcodeutf8) {
        pututf8pair(l, t);
        return;
    }
    if (settings.kcode == kcodejis && !ws.shifted) {
        out(0x1B);
        out('$');
        out(settings.kanjiin);
        ws.shifted = true;
    }
    if (settings.kcode == kcodejis || settings.kcode == kcodeeuc) {
        if (l > 0x9F) l -= 0x40;
        l *= 2;
        if (t <= 0x9E) {
            l -= 0xE1;
            if (t >= 0x80) t -= 1;
            t -= 0x1F;
        } else {
            l -= 0xE0;
            t -= 0x7E;
        }
        if (settings.kcode == kcodeeuc) {
            l += 0x80;
            t += 0x80;
        }
    }
    out(l & 0xFF);
    out(t & 0xFF);
}
} // namespace

int kputc(int c) {
    if (intrpending) intrcheck();
    c &= 0xFF;
    if (c == 0) {
        if (ws.shifted) shiftout();
        return 0;
    }
    if (ws.pending) {
        putpair(ws.pending, c);
        ws.pending = 0;
        return 0;
    }
    if (c >= 0x81) {
        ws.pending = c;
        return 0;
    }
    if (ws.shifted) shiftout();
    if (settings.kcode == kcodeutf8)
        pututf8byte(c);
    else
        out(c);
    return 0;
}

int kflush() {
    return kputc(0);
}

const char *gaijistr(int l, int t) {
    if (l >= 0xF0 && l <= 0xF8 && t >= 0x40 && t <= 0xFF) {
        const auto &e = gaijitab[(l - 0xF0) * gaijicols + (t - 0x40)];
        if (e) return e->c_str();
    }
    std::snprintf(ws.fallback, sizeof ws.fallback, "[%02x%02x]", l & 0xFF, t & 0xFF);
    return ws.fallback;
}

namespace {
// A substitute's bytes. One cut inside a character (a -g line read in
// pieces) stops before its lone lead byte, which would otherwise pair with
// the next byte of the text.
void putstr(const char *s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++) {
        if (*p >= 0x81) {
            if (!p[1]) break;
            kputc(*p++);
        }
        kputc(*p);
    }
}

// Shift-JIS and UTF-8 output without folding write runs of ordinary
// characters straight to the stream (Shift-JIS copied as it is, UTF-8 from
// the table); only external characters need the byte-wise path. Returns the
// end of the run (an external character or the end of the text).
const unsigned char *putrun(const unsigned char *p) {
    const unsigned char *start = p;
    if (settings.kcode == kcodeutf8) {
        const utf8entry *tab = sjisutf8tab;
        char buf[4096];
        size_t n = 0;
        while (*p && *p < 0xF0) {
            if (n > sizeof buf - 8) {
                fwrite_unlocked(buf, 1, n, stdout);
                n = 0;
            }
            if (*p >= 0x81) {
                if (!p[1]) break; // a lead byte without its second byte is not written
                const utf8entry &e = tab[(p[0] - sjisfirstlead) * 256 + p[1]];
                if (e.len) {
                    std::memcpy(buf + n, &e, sizeof e); // whole entry: one store
                    n += e.len;
                } else {
                    n += utf8pair(p[0], p[1], buf + n);
                }
                p += 2;
            } else if (*p == 0x80) {
                std::memcpy(buf + n, utf8byte80, 4); // no character in the code page
                n += 4;
                p++;
            } else {
                buf[n++] = static_cast<char>(*p++);
            }
        }
        fwrite_unlocked(buf, 1, n, stdout);
    } else {
        while (*p && *p < 0xF0) {
            if (*p >= 0x81) {
                if (!p[1]) break;
                p += 2;
            } else {
                p++;
            }
        }
        fwrite_unlocked(start, 1, static_cast<size_t>(p - start), stdout);
    }
    return *p >= 0xF0 ? p : p + std::char_traits<char>::length(reinterpret_cast<const char *>(p));
}
} // namespace

int putmsg(const char *s) {
    if (!s) return -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    if (intrpending) intrcheck();
    while (*p) {
        if ((settings.kcode == kcodesjis || settings.kcode == kcodeutf8) && !ws.pending &&
            *p < 0xF0) {
            p = putrun(p);
            continue;
        }
        if (*p >= 0xF0) {
            if (!p[1]) break;
            putstr(gaijistr(p[0], p[1]));
            p += 2;
        } else if (*p >= 0x81) {
            if (!p[1]) break;
            kputc(p[0]);
            kputc(p[1]);
            p += 2;
        } else {
            kputc(*p++);
        }
    }
    kputc(0);
    return 0;
}

int puttext(const char *s) {
    if (!s) return -1;
    const int width = settings.width;
    // Without folding and without JIS shifts (which puttext ends after every
    // substitute) the text prints exactly as a message does.
    if (width <= 0 && settings.kcode != kcodejis) return putmsg(s);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    int col = 0;
    while (*p) {
        if (*p >= 0xF0) {
            if (!p[1]) break;
            const char *sub = gaijistr(p[0], p[1]);
            int w = static_cast<int>(std::char_traits<char>::length(sub));
            if (width > 0 && col + w > width) {
                kputc('\n');
                col = 0;
            }
            putmsg(sub);
            col += w;
            p += 2;
        } else if (*p >= 0x81) {
            if (!p[1]) break;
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
            if (width > 0 && col >= width) {
                kputc('\n');
                col = 0;
            }
            kputc(*p++);
            col++;
        }
    }
    kputc(0);
    return 0;
}

int putmsgf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return putmsg(s);
}

void jistosjis(std::string &out, int j1, int j2) {
    if (j1 & 1) {
        j2 += 0x1F;
        if (j2 > 0x7E) j2 += 1;
    } else {
        j2 += 0x7E;
    }
    int s1 = (j1 + 0xE1) / 2;
    if (s1 > 0x9F) s1 += 0x40;
    out.push_back(static_cast<char>(s1 & 0xFF));
    out.push_back(static_cast<char>(j2 & 0xFF));
}

char *tosjis(const char *s) {
    std::string &q = ws.query;
    q.clear();
    if (!s) return q.data();
    if (settings.kcode == kcodesjis) {
        q = s;
        return q.data();
    }
    if (settings.kcode == kcodeutf8) return utf8tosjis(s, q) ? q.data() : nullptr;
    bool inkanji = false;
    int lead = -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        int c = *p++;
        if (lead >= 0) {
            jistosjis(q, lead & 0x7F, c & 0x7F);
            lead = -1;
        } else if (c == 0x1B) {
            if (!p[0] || !p[1]) break;
            int a = p[0], b = p[1];
            p += 2;
            if (a == '$' && (b == '@' || b == 'B'))
                inkanji = true;
            else if (a == '(' && (b == 'J' || b == 'B'))
                inkanji = false;
        } else if (c >= 0x80 || inkanji) {
            lead = c;
        } else {
            q.push_back(static_cast<char>(c));
        }
    }
    return q.data();
}

void progexit(int status) {
    kflush();
    std::fflush(stdout);
    std::exit(status);
}

void setusage(void (*fn)()) {
    usagetext = fn;
}

void usage() {
    if (usagetext) usagetext();
    progexit(1);
}

void outputreset() {
    ws = writerstate{};
    for (auto &e : gaijitab)
        e.reset();
}
