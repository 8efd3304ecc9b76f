// The scan of a text. From a character, the forms that stand there are
// probed growing one character at a time, while some key of an index
// begins with them (one descent each: Japanese words are short, so a few
// per character), up to the key field; a longer form can only be a base
// form's conjugation, whose stem is among the forms probed and whose ending
// is kana, so the forms tried for a word go no further than the kana that
// follow the longest one probed. They are tried longest first. Every form
// and every entry's marks is looked up once for the text (formfinder).
#include "commands/scan.h"

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/deinflected.h"
#include "commands/formfind.h"
#include "text/codes.h"
#include "text/output.h"
#include "text/romaji.h"
#include "text/utf8.h"

namespace {

// The kana that an ending adds to a stem at most (させられませんでした).
constexpr size_t endingmax = 12;

bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool ishira(std::string_view t, size_t at) {
    return at + 1 < t.size() && static_cast<unsigned char>(t[at]) == 0x82 &&
           static_cast<unsigned char>(t[at + 1]) >= 0x9F &&
           static_cast<unsigned char>(t[at + 1]) <= 0xF1;
}

// UTF-8 text in Shift-JIS a character at a time: a character that the code
// page lacks (or a byte that begins none) becomes '?', which no word holds,
// so that one such character does not cost the text.
std::string sjisbychar(const char *s) {
    std::string out, one;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        size_t n = *p < 0x80 ? 1 : *p >= 0xF0 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC0 ? 2 : 1;
        size_t got = 1;
        while (got < n && (p[got] & 0xC0) == 0x80)
            got++;
        const std::string ch(reinterpret_cast<const char *>(p), got);
        one.clear();
        out += got == n && utf8tosjis(ch.c_str(), one) && !one.empty() ? one : "?";
        p += got;
    }
    return out;
}

// The text as internal text; false when it is no text of the code.
bool readtext(const char *term, int16_t code, std::string &text) {
    if (!outcodeof(code).utf8) return tosjis(term, code, text);
    text = sjisbychar(hasmacron(term) ? unmacron(term).c_str() : term);
    return true;
}

struct word {
    size_t chars = 0; // its characters in the text
    std::string base; // the form looked up
    bool asis = true; // found as it stands (no reasons)
    std::vector<inflreason> reasons;
    std::vector<const formrec *> recs;
};

class scanner {
  public:
    scanner(const std::string &text, formfinder &f) : t_(text), f_(f) {
        for (size_t i = 0; i < t_.size();) {
            at_.push_back(i);
            i += islead(static_cast<unsigned char>(t_[i])) && i + 1 < t_.size() ? 2 : 1;
        }
        at_.push_back(t_.size());
    }
    size_t chars() const { return at_.size() - 1; }
    size_t byteat(size_t c) const { return at_[c]; }
    std::string_view form(size_t c, size_t n) const {
        return std::string_view(t_).substr(at_[c], at_[c + n] - at_[c]);
    }
    bool twobyte(size_t c) const { return at_[c + 1] - at_[c] == 2; }

    // The longest word at character c; none: chars 0.
    word at(size_t c) {
        word w;
        if (!twobyte(c)) return w;
        // The forms that begin a key, and those that are one.
        size_t probed = 0;
        bool keycut = false; // the probes ended at the key field, not at a miss
        std::vector<bool> exact(1, false);
        for (size_t n = 1; c + n <= chars() && twobyte(c + n - 1); n++) {
            const std::string_view fm = form(c, n);
            if (fm.size() > f_.keysize(fm)) {
                keycut = true;
                break;
            }
            bool ex = false, sex = false;
            const bool written = f_.written(fm);
            bool pre = f_.probe(fm, written, ex);
            // A kana form may begin a written one (お of お茶).
            if (!written && f_.hasspelling()) pre = f_.probe(fm, true, sex) || pre;
            if (!pre) break;
            probed = n;
            exact.push_back(ex);
        }
        size_t most = probed;
        while (most < probed + endingmax && c + most < chars() && ishira(t_, at_[c + most]))
            most++;
        const size_t stemmax = keycut ? std::string::npos : at_[c + probed] - at_[c];
        for (size_t n = most; n >= 1; n--) {
            const std::string_view fm = form(c, n);
            if (n <= probed && exact[n]) {
                if (const std::vector<formrec> *recs = f_.find(fm)) {
                    w.chars = n;
                    w.base = f_.keyof(fm);
                    for (const formrec &r : *recs)
                        w.recs.push_back(&r);
                    return w;
                }
            }
            if (!ishira(t_, at_[c + n - 1])) continue;
            std::vector<uint32_t> seen;
            std::vector<basehits> bases = basesof(fm, f_, seen, stemmax);
            if (bases.empty()) continue;
            w.chars = n;
            w.asis = false;
            w.base = std::move(bases[0].base);
            w.reasons = std::move(bases[0].reasons);
            w.recs = std::move(bases[0].recs);
            return w;
        }
        return w;
    }

  private:
    const std::string &t_;
    formfinder &f_;
    std::vector<size_t> at_; // where each character begins, and the end
};

} // namespace

int scantext(const char *term, session &s, const request &rq, resultwriter &out) {
    std::string text;
    if (!term || !readtext(term, rq.code, text)) {
        out.failf("%s: 検索文字列に誤りがあります\n\n", progname);
        return termrefused;
    }
    if (text.empty()) return termrefused;
    termfiles files(s);
    formfinder f(s, rq, files);
    if (f.open() != 0) return -1;

    resultheading h;
    h.op = resultop::scan;
    h.mode = rq.mode;
    h.data = menutab[rq.menu].title;
    h.index = idxtab[rq.index].title;
    h.indexid = idxtab[rq.index].id;
    h.key = text.c_str();
    out.heading(h);

    scanner sc(text, f);
    uint64_t words = 0;
    const bool keys = rq.mode == resultmode::keys;
    for (size_t c = 0; c < sc.chars();) {
        word w = sc.at(c);
        if (w.chars == 0) {
            c++;
            continue;
        }
        words++;
        f.order(w.recs);
        if (!out.enough()) {
            out.wordbegin({c, sc.form(c, w.chars), w.base, w.asis ? nullptr : &w.reasons});
            if (keys)
                out.keyline(f.key(w.base).c_str(), static_cast<long>(w.recs.size()));
            else
                formshow(*w.recs.front(), files, rq, out);
            out.wordend();
        }
        c += w.chars;
    }
    out.closing(words, (keys || rq.mode == resultmode::heads) && words > 0);
    return 0;
}
