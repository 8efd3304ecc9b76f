// Wildcard patterns: a term compiled into items (literal characters, ?, *),
// and their match as the set of pattern positions reached so far, one bit
// each, advanced a character at a time. A run of wildcards is kept in its
// shortest form, its ? first and one * after them, so that two * never
// follow each other and the final * is the one position from which every
// continuation matches.
#include "text/pattern.h"

#include <vector>

#include "text/kana.h"
#include "text/searchkey.h"

struct pattern::item {
    enum kind : uint8_t { lit, one, any };
    kind k;
    uint16_t c; // the literal character
};

namespace {

// The character at s[i], i advanced past it: a lead byte with the byte after
// it as lead * 256 + second, any other byte as itself, and a lead byte at
// the very end as lead * 256 (no second byte is 0).
uint16_t nextchar(std::string_view s, size_t &i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (!sjislead(b) || i >= s.size()) return sjislead(b) ? uint16_t(b << 8) : b;
    return uint16_t(b << 8 | static_cast<unsigned char>(s[i++]));
}

bool cutlead(uint16_t c) {
    return c >= 0x100 && (c & 0xFF) == 0;
}

void appendchar(std::string &out, uint16_t c) {
    if (c >= 0x100) {
        out += static_cast<char>(c >> 8);
        if (c & 0xFF) out += static_cast<char>(c & 0xFF);
    } else {
        out += static_cast<char>(c);
    }
}

constexpr uint16_t fullquery = 0x8148; // ？
constexpr uint16_t fullstar = 0x8196;  // ＊

int wildof(uint16_t c) {
    if (c == '?' || c == fullquery) return 1;
    if (c == '*' || c == fullstar) return 2;
    return 0;
}

} // namespace

bool ispattern(std::string_view term) {
    size_t stars = 0, i = 0;
    bool first = false, last = false;
    while (i < term.size()) {
        const size_t from = i;
        const int w = wildof(nextchar(term, i));
        if (w == 1) return true;
        if (w == 2) {
            stars++;
            first = from == 0;
            last = i == term.size();
        }
    }
    return stars > 1 || (stars == 1 && !first && !last);
}

paterror pattern::compile(std::string_view term, bool hiragana) {
    *this = pattern{};
    std::vector<item> items;
    std::string run;
    bool kata = false; // the run begins in katakana (an odd number of / before it)
    bool written = false;
    keystate ks;
    auto flush = [&]() {
        if (run.empty()) return true;
        const std::string in = kata ? "/" + run : run;
        for (size_t i = 0; i < run.size();)
            if (nextchar(run, i) == '/') kata = !kata;
        const char *r = tokana(ks, in.c_str());
        if (!r) return false;
        written = written || ks.written;
        const std::string hira = hiragana ? tohira(r) : std::string();
        const std::string_view conv = hiragana ? std::string_view(hira) : std::string_view(r);
        for (size_t i = 0; i < conv.size();)
            items.push_back({item::lit, nextchar(conv, i)});
        run.clear();
        return true;
    };
    if (term.empty()) return patempty;
    for (size_t i = 0; i < term.size();) {
        const size_t from = i;
        const uint16_t c = nextchar(term, i);
        const int w = wildof(c);
        if (!w) {
            run.append(term.substr(from, i - from));
            continue;
        }
        if (!flush()) return patbad;
        items.push_back({w == 1 ? item::one : item::any, 0});
    }
    if (!flush()) return patbad;
    const paterror e = build(items.data(), items.size());
    written_ = e == patok && written;
    return e;
}

paterror pattern::compileraw(std::string_view text) {
    *this = pattern{};
    std::vector<item> items;
    for (size_t i = 0; i < text.size();) {
        const uint16_t c = nextchar(text, i);
        items.push_back(c == '?'   ? item{item::one, 0}
                        : c == '*' ? item{item::any, 0}
                                   : item{item::lit, c});
    }
    return build(items.data(), items.size());
}

paterror pattern::build(const item *items, size_t n) {
    // Runs of wildcards in their shortest form, forwards and backwards.
    auto normal = [](std::vector<item> in) {
        std::vector<item> out;
        for (size_t i = 0; i < in.size();) {
            if (in[i].k == item::lit) {
                out.push_back(in[i++]);
                continue;
            }
            bool star = false;
            for (; i < in.size() && in[i].k != item::lit; i++) {
                if (in[i].k == item::one)
                    out.push_back(in[i]);
                else
                    star = true;
            }
            if (star) out.push_back({item::any, 0});
        }
        return out;
    };
    const std::vector<item> f = normal(std::vector<item>(items, items + n));
    if (f.empty()) return patempty;
    if (f.size() > patmaxitems) return patlong;
    const std::vector<item> r = normal(std::vector<item>(f.rbegin(), f.rend()));

    auto make = [](const std::vector<item> &v, automaton &a) {
        a = automaton{};
        const size_t m = v.size();
        for (size_t i = 0; i < m; i++) {
            const uint64_t bit = uint64_t(1) << i;
            if (v[i].k == item::one) {
                a.any |= bit;
            } else if (v[i].k == item::any) {
                a.star |= bit;
            } else {
                size_t j = 0;
                while (j < a.nchars && a.chars[j] != v[i].c)
                    j++;
                if (j == a.nchars) a.chars[a.nchars++] = v[i].c;
                a.masks[j] |= bit;
            }
        }
        a.accept = uint64_t(1) << m;
        if (v[m - 1].k == item::any) a.universal = uint64_t(1) << (m - 1);
        a.start = 1 | ((1 & a.star) << 1);
    };
    make(f, fwd_);
    make(r, rev_);

    size_t i = 0;
    for (; i < f.size() && f[i].k == item::lit; i++)
        appendchar(prefix_, f[i].c);
    wild_ = i < f.size();
    size_t j = f.size();
    for (; j > 0 && f[j - 1].k == item::lit; j--) {
    }
    for (size_t k = j; k < f.size(); k++)
        appendchar(suffix_, f[k].c);
    for (const item &it : f) {
        literals_ += it.k == item::lit;
        if (it.k == item::lit)
            appendchar(text_, it.c);
        else
            text_ += it.k == item::one ? '?' : '*';
    }
    return patok;
}

uint64_t pattern::automaton::step(uint64_t d, uint16_t c) const {
    uint64_t m = any;
    for (size_t j = 0; j < nchars; j++)
        if (chars[j] == c) {
            m |= masks[j];
            break;
        }
    // A literal or ? at a reached position moves on; a * takes the character
    // and stays; the position after a reached * is reached too.
    const uint64_t next = ((d & m) << 1) | (d & star);
    return next | ((next & star) << 1);
}

patresult pattern::automaton::known(uint64_t d) const {
    if (!d) return patno;
    return d & universal ? patyes : patmaybe;
}

bool pattern::match(std::string_view s) const {
    if (!fwd_.accept) return false;
    uint64_t d = fwd_.start;
    for (size_t i = 0; i < s.size() && d;)
        d = fwd_.step(d, nextchar(s, i));
    return d & fwd_.accept;
}

patresult pattern::matchhead(std::string_view head) const {
    if (!fwd_.accept) return patno;
    uint64_t d = fwd_.start;
    for (size_t i = 0; i < head.size() && d;) {
        const uint16_t c = nextchar(head, i);
        if (cutlead(c)) break; // the rest is not known
        d = fwd_.step(d, c);
    }
    return fwd_.known(d);
}

patresult pattern::matchtail(std::string_view tail) const {
    if (!rev_.accept) return patno;
    // The characters from the last towards the first; a tail longer than the
    // buffer is known by its last characters only, which is still true.
    constexpr size_t room = 128;
    uint16_t chars[room];
    size_t count = 0, n = 0;
    for (size_t i = 0; i < tail.size(); count++)
        nextchar(tail, i);
    for (size_t i = 0, k = 0; i < tail.size(); k++) {
        const uint16_t c = nextchar(tail, i);
        if (k + room >= count) chars[n++] = c;
    }
    uint64_t d = rev_.start;
    while (n > 0 && d)
        d = rev_.step(d, chars[--n]);
    return rev_.known(d);
}
