// Output writer: internal Shift-JIS converted to the output code in runs of
// ordinary characters through one buffer, the JIS shift kept across them;
// external characters replaced by their substitutes; folding; tosjis.
#include "text/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/status.h"
#include "base/sysio.h"
#include "text/codes.h"
#include "text/intr.h"
#include "text/runconv.h"
#include "text/utf8.h"

std::optional<std::string> gaijitab[gaijirows * gaijicols];
bool gaijiutf8[gaijirows * gaijicols];

namespace {

// Output gathered during one call of the writer. It reaches the stream when
// full and at the end of every call, so that what other code writes to
// standard output directly stays in order.
constexpr size_t outcap = 16384;
constexpr size_t outslack = runslack; // room kept beyond a step's start

struct writerstate {
    bool shifted = false; // JIS kanji set designated on the output
    int pending = 0;      // lead byte waiting for its second byte (kputc)
    char fallback[16] = {};
    std::string query;
    void (*msgsink)(const char *) = nullptr;
    size_t n = 0; // bytes in out
    char out[outcap] = {};
};
writerstate st;
// Installed by the driver for the run, not part of the writer's state.
void (*usagetext)() = nullptr;
// Installed by a harness that must regain control where the run would end.
void (*exitfn)(int) = nullptr;
// The stream's buffer when standard output is not a terminal.
char streambuf[65536];

void flushout() {
    if (st.n) sysputout(st.out, st.n);
    st.n = 0;
}

// Room for one step at the end of the buffer.
inline char *room() {
    if (st.n > outcap - outslack) flushout();
    return st.out + st.n;
}

// Long pieces go to the stream without a copy here.
void putraw(const void *p, size_t n) {
    if (n >= outcap / 4 || n > outcap - st.n) {
        flushout();
        if (n >= outcap / 4) {
            sysputout(p, n);
            return;
        }
    }
    std::memcpy(st.out + st.n, p, n);
    st.n += n;
}

// The JIS escape into the kanji set, or back out of it.
void shiftto(bool kanji) {
    char *o = room();
    o[0] = 0x1B;
    o[1] = kanji ? '$' : '(';
    o[2] = static_cast<char>(kanji ? settings.kanjiin : settings.kanjiout);
    st.n += 3;
    st.shifted = kanji;
}

void endshift() {
    if (st.shifted) shiftto(false);
}

// The row of the output code.
const outcode &code() {
    return outcodeof(settings.kcode);
}

// One single-byte character 0x01..0x80 in the output code.
void putbyte(int c) {
    endshift();
    if (c == 0x80 && code().utf8) {
        putraw(utf8byte80, sizeof utf8byte80 - 1);
        return;
    }
    *room() = static_cast<char>(c);
    st.n++;
}

// One pair (l, t), l from 0x81, in the output code.
void putpair(int l, int t) {
    const outcode &c = code();
    if (c.escapes && !st.shifted) shiftto(true);
    st.n += c.pair(l, t, room());
}

// Writes the ordinary characters from p on in the output code: single bytes
// and pairs whose lead lies below stop. Returns where they end: at end, at a
// lead byte from stop up, or at a lead byte whose second byte would lie at
// end (which is never written).
const unsigned char *putrun(const unsigned char *p, const unsigned char *end, int stop) {
    const outcode &c = code();
    if (!c.run) {
        const unsigned char *q = sjisrunend(p, end, stop);
        putraw(p, static_cast<size_t>(q - p));
        return q;
    }
    for (;;) {
        runout r{st.out + st.n, st.out + outcap - runslack, st.shifted, settings.kanjiin,
                 settings.kanjiout};
        const unsigned char *q = c.run(p, end, stop, r);
        st.n = static_cast<size_t>(r.o - st.out);
        st.shifted = r.shifted;
        if (q == end || r.o <= r.limit) return q;
        flushout(); // the buffer filled up: go on after it
        p = q;
    }
}

const unsigned char *bytesof(const char *s) {
    return reinterpret_cast<const unsigned char *>(s);
}
const unsigned char *endof(const char *s) {
    return bytesof(s) + std::strlen(s);
}

// A substitute's bytes: its pairs converted whatever their lead (a
// substitute is not substituted again). One cut inside a character (a -g
// line read in pieces) stops before its lone lead byte, which would
// otherwise pair with the next byte of the text.
void putsub(const char *sub) {
    putrun(bytesof(sub), endof(sub), nolead);
}

// Substitutes written in UTF-8 (those of a -g file read as UTF-8): under
// UTF-8 output they are written as they stand, whatever characters they
// hold. The substitute of (l, t) when it is one of them, else null.
const char *utf8subst(int l, int t) {
    return code().utf8 ? gaijiutf8str(l, t) : nullptr;
}

// The columns of a UTF-8 substitute as folding counts them: an ASCII
// character takes one, any other two, as a two-byte character does.
int utf8cols(const char *s) {
    int n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++)
        n += *p < 0x80 ? 1 : *p >= 0xC0 ? 2 : 0;
    return n;
}

// Message output without the end of the shift: runs of ordinary
// characters, each external character replaced by its substitute; a lead
// byte without its second byte ends the text.
void putmsgbody(const unsigned char *p, const unsigned char *end) {
    while (p < end) {
        p = putrun(p, end, extlead);
        if (end - p < 2) break;
        if (const char *u = utf8subst(p[0], p[1]))
            putraw(u, std::strlen(u));
        else
            putsub(gaijistr(p[0], p[1]));
        p += 2;
    }
}

// A lead byte left by kputc pairs with the first byte of the next text.
const unsigned char *takepending(const unsigned char *p, const unsigned char *end) {
    if (!st.pending || p == end) return p;
    putpair(st.pending, *p);
    st.pending = 0;
    return p + 1;
}

// Ends a call of the writer: back in the single-byte set, all of it handed
// to the stream.
void endcall() {
    endshift();
    flushout();
}

} // namespace

void outputinit() {
    // A terminal keeps the stream's own line buffering.
    if (!outisterm()) std::setvbuf(stdout, streambuf, _IOFBF, sizeof streambuf);
}

int kputc(int c) {
    if (intrpending) intrcheck();
    c &= 0xFF;
    if (c == 0) {
        endcall();
        return 0;
    }
    if (st.pending) {
        putpair(st.pending, c);
        st.pending = 0;
    } else if (c >= 0x81) {
        st.pending = c;
        return 0;
    } else {
        putbyte(c);
    }
    flushout();
    return 0;
}

int kflush() {
    return kputc(0);
}

namespace {
// The substitute of (l, t), or its code form written into form.
const char *substitute(int l, int t, char (&form)[16]) {
    if (l >= 0xF0 && l <= 0xF8 && t >= 0x40 && t <= 0xFF) {
        const auto &e = gaijitab[(l - 0xF0) * gaijicols + (t - 0x40)];
        if (e) return e->c_str();
    }
    form[codeform(l, t, form)] = 0;
    return form;
}
} // namespace

const char *gaijistr(int l, int t) {
    return substitute(l, t, st.fallback);
}

const char *gaijiutf8str(int l, int t) {
    if (l < 0xF0 || l > 0xF8 || t < 0x40 || t > 0xFF) return nullptr;
    const int i = (l - 0xF0) * gaijicols + (t - 0x40);
    return gaijiutf8[i] && gaijitab[i] ? gaijitab[i]->c_str() : nullptr;
}

void utf8text(std::string &out, std::string_view s) {
    const outcode &u = outcodeof(kcodeutf8);
    const unsigned char *p = bytesof(s.data());
    const unsigned char *const end = p + s.substr(0, s.find('\0')).size();
    char buf[4096 + runslack];
    // The ordinary characters from p, through the buffer; where they end.
    auto run = [&](const unsigned char *from, const unsigned char *to, int stop) {
        for (;;) {
            runout r{buf, buf + 4096, false};
            const unsigned char *q = u.run(from, to, stop, r);
            out.append(buf, static_cast<size_t>(r.o - buf));
            if (q == to || r.o <= r.limit) return q;
            from = q;
        }
    };
    while (p < end) {
        p = run(p, end, extlead);
        if (end - p < 2) break; // a lead byte without its second byte
        if (const char *sub = gaijiutf8str(p[0], p[1])) {
            out += sub;
        } else {
            char form[16];
            sub = substitute(p[0], p[1], form);
            run(bytesof(sub), endof(sub), nolead);
        }
        p += 2;
    }
}

int putasis(const char *s) {
    if (!s) return -1;
    if (intrpending) intrcheck();
    endshift();
    putraw(s, std::strlen(s));
    endcall();
    return 0;
}

int putmsg(const char *s) {
    if (!s) return -1;
    if (intrpending) intrcheck();
    if (st.msgsink) {
        st.msgsink(s);
        return 0;
    }
    const unsigned char *end = endof(s);
    putmsgbody(takepending(bytesof(s), end), end);
    endcall();
    return 0;
}

int puttext(const char *s) {
    if (!s) return -1;
    const int width = settings.width;
    // Without folding and without JIS shifts (which puttext ends after every
    // substitute) the text prints exactly as a message does.
    if (width <= 0 && !code().escapes) return putmsg(s);
    if (intrpending) intrcheck();
    const unsigned char *end = endof(s);
    const unsigned char *p = takepending(bytesof(s), end);
    int col = 0;
    while (p < end) {
        if (*p >= extlead) {
            if (end - p < 2) break;
            // A substitute is written as a message of its own: its external
            // characters replaced, and any shift ended after it; one given
            // in UTF-8 as it stands.
            const char *u = utf8subst(p[0], p[1]);
            const char *sub = u ? u : gaijistr(p[0], p[1]);
            const int w = u ? utf8cols(u) : static_cast<int>(std::strlen(sub));
            if (width > 0 && col + w > width) {
                putbyte('\n');
                col = 0;
            }
            if (u) {
                putraw(u, std::strlen(u));
            } else {
                putmsgbody(bytesof(sub), endof(sub));
                endshift();
            }
            col += w;
            p += 2;
            continue;
        }
        if (width <= 0) {
            p = putrun(p, end, extlead);
            if (p < end && *p < extlead) break; // a lead byte without its second byte
            continue;
        }
        // The ordinary characters go out in runs, cut where a newline is
        // due before a character (which then follows it, whatever the
        // column it reaches).
        const unsigned char *q = p;
        while (q < end && *q < extlead) {
            const int c = *q;
            int len = 1;
            bool due;
            if (c >= 0x81) {
                if (end - q < 2) break;
                len = 2;
                due = col + 2 > width;
            } else {
                due = c != '\n' && col >= width;
            }
            if (due) {
                putrun(p, q, extlead);
                putbyte('\n');
                col = 0;
                p = q;
            }
            col = c == '\n' ? 0 : col + len;
            q += len;
        }
        putrun(p, q, extlead);
        p = q;
        if (p < end && *p < extlead) break; // a lead byte without its second byte
    }
    endcall();
    return 0;
}

int putmsgf(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const char *s = vmsgfmt(fmt, ap);
    va_end(ap);
    return putmsg(s);
}

void setmsgsink(void (*fn)(const char *msg)) {
    st.msgsink = fn;
}

void putbytes(const char *s, size_t n) {
    if (intrpending) intrcheck();
    flushout();
    sysputout(s, n);
}

void putline(const char *s, size_t n) {
    if (intrpending) intrcheck();
    // A line that fits goes to the stream with its line end in one write.
    if (n < outcap - st.n) {
        std::memcpy(st.out + st.n, s, n);
        st.out[st.n + n] = '\n';
        st.n += n + 1;
    } else {
        flushout();
        sysputout(s, n);
        sysputout("\n", 1);
    }
    flushout();
}

void putflush() {
    kflush();
    std::fflush(stdout);
}

char *tosjis(const char *s) {
    return tosjis(s, settings.kcode, st.query) ? st.query.data() : nullptr;
}

bool tosjis(const char *s, int16_t code, std::string &q) {
    q.clear();
    return !s || outcodeof(code).input(s, q);
}

namespace {
// Standard output could not be written: says so once, on standard error
// and in the output code, and gives the failure status.
int outfailed() {
    if (stdouttoerr()) {
        putmsgf("%s: 標準出力に書き込めません\n", progname);
        std::fflush(stdout);
    }
    return exitfailed;
}
} // namespace

void progexit(int status) {
    kflush();
    const bool written = sysflushout();
    // A signal noted on the way (a reader that has gone away among them)
    // ends the run as it does at every other point.
    if (intrpending) intrcheck();
    if (!written) status = outfailed();
    if (exitfn) exitfn(status);
    std::exit(status);
}

void setexit(void (*fn)(int status)) {
    exitfn = fn;
}

void setusage(void (*fn)()) {
    usagetext = fn;
}

void putusage() {
    if (usagetext) usagetext();
}

void usage() {
    if (usagetext) usagetext();
    progexit(1);
}

void outputreset() {
    st = writerstate{};
    for (auto &e : gaijitab)
        e.reset();
    for (bool &u : gaijiutf8)
        u = false;
}

void textutf8(std::string &out, std::string_view s, bool substitute) {
    char buf[8];
    for (size_t i = 0; i < s.size() && s[i]; i++) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (c == 0x80) {
            out += utf8byte80;
            continue;
        }
        if (i + 1 >= s.size() || !s[i + 1]) break;
        const auto t = static_cast<unsigned char>(s[++i]);
        if (substitute && c >= extlead && c < extlead + gaijirows && t >= 0x40) {
            const size_t at = size_t(c - extlead) * gaijicols + (t - 0x40);
            const std::optional<std::string> &sub = gaijitab[at];
            if (sub && gaijiutf8[at])
                out += *sub;
            else if (sub)
                textutf8(out, *sub, false);
            else
                out.append(buf, codeform(c, t, buf));
            continue;
        }
        out.append(buf, utf8pair(c, t, buf));
    }
}
