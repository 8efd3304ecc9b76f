// Word search with deinflection: the term's own results through the word
// search, then the base forms and the spellings, each found whole through a
// form finder and shown under its note.
#include "commands/deinflected.h"

#include <algorithm>

#include "commands/patsearch.h"
#include "commands/wordsearch.h"
#include "text/codes.h"
#include "text/kana.h"
#include "text/romaji.h"
#include "text/searchkey.h"

namespace {

// In front of the writer: everything handed on, what the searches count
// (their closings) counted, so that it is known whether the term as typed
// found anything.
class counter final : public resultwriter {
  public:
    explicit counter(resultwriter &out) : out_(out) {}
    uint64_t found = 0;

    void termbegin(const char *term, resultterm kind) override { out_.termbegin(term, kind); }
    void termend() override { out_.termend(); }
    void refused() override { out_.refused(); }
    void heading(const resultheading &h) override { out_.heading(h); }
    void columns(resultcols c, int width) override { out_.columns(c, width); }
    void entry(const resultentry &e) override { out_.entry(e); }
    void link(int mark, const std::string &path) override { out_.link(mark, path); }
    void linksdone(int count) override { out_.linksdone(count); }
    void keyline(const char *key, long count) override { out_.keyline(key, count); }
    void headline(std::string_view head, long page, long offset, bool kanjiform) override {
        out_.headline(head, page, offset, kanjiform);
    }
    void radicalline(std::string_view label, long number) override {
        out_.radicalline(label, number);
    }
    void kanjiset(resultset s) override { out_.kanjiset(s); }
    void basebegin(const resultbase &b) override { out_.basebegin(b); }
    void baseend() override { out_.baseend(); }
    void wordbegin(const resultword &w) override { out_.wordbegin(w); }
    void wordend() override { out_.wordend(); }
    bool enough() const override { return out_.enough(); }
    void closing(uint64_t count, bool blank) override {
        found += count;
        out_.closing(count, blank);
    }
    // The message is noted for the run's status by the caller's failf.
    void failure(const char *msg) override { out_.failure(msg); }

  private:
    resultwriter &out_;
};

// The session keeps its files while this lives, and closes them after
// unless it kept them before.
class keptfiles {
  public:
    explicit keptfiles(session &s) : s_(s), was_(s.keeping()) { s_.keepfiles(true); }
    ~keptfiles() { s_.keepfiles(was_); }
    keptfiles(const keptfiles &) = delete;
    keptfiles &operator=(const keptfiles &) = delete;

  private:
    session &s_;
    bool was_;
};

// Whether the term as typed is romanised input: letters, with the long
// mark's hyphen and the apostrophe that ends a syllable.
bool isromaji(std::string_view t) {
    bool letter = false;
    for (char c : t) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            letter = true;
        else if (c != '-' && c != '\'')
            return false;
    }
    return letter;
}

// The spellings a romanised term may stand for, in the order they are
// tried: the other readings of its macrons, its capital in lower case,
// then its unmarked long vowels filled in. typed: the term as read (its
// macrons as unmacron reads them).
std::vector<std::string> spellingsof(const char *term, const std::string &typed, int16_t code) {
    std::vector<std::string> out;
    if (!isromaji(typed)) return out;
    auto add = [&](const std::string &sp) {
        if (!sp.empty() && sp != typed && std::find(out.begin(), out.end(), sp) == out.end())
            out.push_back(sp);
    };
    const bool macrons = outcodeof(code).utf8 && hasmacron(term);
    const std::vector<std::string> firsts =
        macrons ? macronspellings(term) : std::vector<std::string>{typed};
    for (const std::string &f : firsts) {
        add(f);
        add(uncapital(f));
    }
    const std::string low = uncapital(typed);
    for (const std::string &sp : longvowels(low.empty() ? typed : low))
        add(sp);
    return out;
}

// The bytes of the characters that a and b begin with alike.
size_t sharedchars(std::string_view a, std::string_view b) {
    size_t n = 0;
    while (n < a.size() && n < b.size()) {
        const auto c = static_cast<unsigned char>(a[n]);
        const size_t w = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
        if (a.substr(n, w) != b.substr(n, w)) break;
        n += w;
    }
    return n;
}

// The results of one base or spelling under its note, with a closing of
// their own: in the key list one line, the key and the records.
void present(const resultbase &b, std::vector<const formrec *> recs, formfinder &f,
             termfiles &files, const request &rq, resultwriter &out) {
    f.order(recs);
    out.basebegin(b);
    uint64_t n = 0;
    const bool keys = rq.mode == resultmode::keys;
    if (keys) {
        out.keyline(f.key(b.base).c_str(), static_cast<long>(recs.size()));
        n = 1;
    } else {
        for (const formrec *r : recs) {
            if (!out.enough()) formshow(*r, files, rq, out);
            n++;
        }
    }
    out.baseend();
    out.closing(n, (keys || rq.mode == resultmode::heads) && n > 0);
}

} // namespace

std::vector<basehits> basesof(std::string_view form, formfinder &f, std::vector<uint32_t> &seen,
                              size_t stemmax) {
    std::vector<basehits> out;
    // The rules read hiragana endings.
    const std::string term = f.written(form) ? std::string(form) : tohira(form);
    const std::vector<inflbase> bases = deinflect(term);
    for (const inflbase &b : bases) {
        if (stemmax != std::string::npos && sharedchars(b.base, term) > stemmax) continue;
        const std::vector<formrec> *recs = f.find(b.base);
        if (!recs) continue;
        for (const formrec &r : *recs) {
            const inflway *w = fitway(b, f.marks(r));
            if (!w || std::find(seen.begin(), seen.end(), r.n) != seen.end()) continue;
            seen.push_back(r.n);
            auto g = std::find_if(out.begin(), out.end(), [&](const basehits &h) {
                return h.base == b.base && h.reasons == w->reasons;
            });
            if (g == out.end()) {
                out.push_back({b.base, w->reasons, {}});
                g = out.end() - 1;
            }
            g->recs.push_back(&r);
        }
    }
    // By the chain that fits, which may be shorter than the base's longest.
    std::stable_sort(out.begin(), out.end(), [](const basehits &x, const basehits &y) {
        return x.reasons.size() > y.reasons.size();
    });
    return out;
}

int deinflectsearch(const char *term, session &s, const request &rq, resultwriter &out) {
    // What the word search opens stays open for the lookups after it, as in
    // a session that keeps its files anyway.
    const keptfiles kept(s);
    counter c(out);
    const int rc = wordsearch(term, s, rq, c);
    // Only an exact term has base forms: not a pattern, a prefix or a suffix.
    if (rc != 0 || patternterm(term, rq.code)) return rc;
    // The term again, for its whole conversion (it converted once, so it
    // does again).
    keystate ks;
    int kind = matchexact;
    if (!searchkey(ks, term, kind, rq.code, out) || kind != matchexact) return 0;

    termfiles files(s);
    formfinder f(s, rq, files);
    if (f.open() != 0) return -1;
    std::vector<uint32_t> seen;
    // The whole term, before any cut to the key.
    const std::vector<basehits> bases = basesof(ks.kana, f, seen);
    for (const basehits &g : bases)
        present({ks.typed, {}, g.base, &g.reasons}, g.recs, f, files, rq, out);
    if (c.found > 0 || !bases.empty()) return 0;

    for (const std::string &sp : spellingsof(term, ks.typed, rq.code)) {
        keystate sk;
        if (!tokana(sk, sp.c_str())) continue;
        const std::string form = sk.kana;
        std::vector<const formrec *> asis;
        if (const std::vector<formrec> *recs = f.find(form))
            for (const formrec &r : *recs)
                if (std::find(seen.begin(), seen.end(), r.n) == seen.end()) {
                    seen.push_back(r.n);
                    asis.push_back(&r);
                }
        const std::vector<basehits> more = basesof(form, f, seen);
        if (!asis.empty()) present({ks.typed, sp, form, nullptr}, asis, f, files, rq, out);
        for (const basehits &g : more)
            present({ks.typed, sp, g.base, &g.reasons}, g.recs, f, files, rq, out);
    }
    return 0;
}
