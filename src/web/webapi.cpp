// The answers of the web page's server. Every search is the command line's:
// the term goes through searchterm with a JSON writer, so the page finds
// what the program finds (exact, prefix and suffix matches, positions, the
// kanji search, whatever indexes the word search uses) and says what it
// says. A writer in front of the JSON writer holds a search to its limit and
// notes the multimedia files of the entries, whose facts go with the answer.
//
// Concurrency: every request that searches takes a session of its own from
// a pool (one is made when none is free, so there are as many as requests
// run at once, one per worker thread), with its readers and their page
// caches kept open from one request to the next; nothing of the core is
// shared between requests but what the dictionary holds, found at the start.
#include "web/webapi.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "api/kotomaru.h"
#include "base/catalogue.h"
#include "base/settings.h"
#include "base/sysio.h"
#include "commands/bushulist.h"
#include "commands/kanjisearch.h"
#include "commands/session.h"
#include "commands/showpos.h"
#include "commands/terms.h"
#include "files/dn.h"
#include "files/dnformat.h"
#include "files/slsformat.h"
#include "web/webmedia.h"
#include "json/json.h"
#include "json/jsonwriter.h"

namespace {

// A session of the pool: a searcher, keeping its files open.
using worker = kotomaru::searcher;

struct webstate {
    webstate(dirlist dirs, webextras x) : dict(std::move(dirs)), extras(std::move(x)) {}
    bool open = false;
    kotomaru::dictionary dict;                 // what it holds
    webextras extras;                          // what the server adds
    std::string info;                          // the answer to /api/info
    int defidx = 0;                            // the index row a search names none
    std::mutex poollock;                       // over pool
    std::vector<std::unique_ptr<worker>> pool; // the sessions not in use
    std::once_flag radicalsmade;
    std::string radicals;             // the answer to /api/radicals, once made
    std::mutex heldlock;              // over held
    std::map<std::string, bool> held; // whether the kanji dictionary holds a kanji
    std::atomic<uint64_t> requests{0}, waitns{0}, heldns{0};
};
// Made by webopen, ended by webclose.
std::unique_ptr<webstate> st;

// A session of the pool for one request, with the time spent getting it
// and holding it (what /api/lock reports).
class borrowed {
  public:
    borrowed() {
        const uint64_t asked = sysclockns();
        {
            const std::lock_guard<std::mutex> lock(st->poollock);
            if (!st->pool.empty()) {
                w_ = std::move(st->pool.back());
                st->pool.pop_back();
            }
        }
        if (!w_) w_ = std::make_unique<worker>(st->dict);
        got_ = sysclockns();
        st->waitns += got_ - asked;
        st->requests++;
    }
    ~borrowed() {
        st->heldns += sysclockns() - got_;
        const std::lock_guard<std::mutex> lock(st->poollock);
        st->pool.push_back(std::move(w_));
    }
    borrowed(const borrowed &) = delete;
    borrowed &operator=(const borrowed &) = delete;
    worker &operator*() { return *w_; }
    worker *operator->() { return w_.get(); }

  private:
    std::unique_ptr<worker> w_;
    uint64_t got_ = 0;
};

// What the JSON writer hands on: one object (a term), or the objects of a
// run without terms as the elements of an array.
struct jsonbuf {
    std::string out;
    bool lines = false;
    bool atline = true, first = true;
};

void collect(std::string_view text, bool lineend, void *ctx) {
    jsonbuf &b = *static_cast<jsonbuf *>(ctx);
    if (b.lines && b.atline) {
        if (!b.first) b.out += ',';
        b.first = false;
    }
    b.atline = lineend;
    b.out += text;
}

// In front of the JSON writer: the first skip entries, keys or headwords
// are passed over, then at most limit go on (the searches stop reading
// them there, and the count still says how many there were), the links of
// the entries that went on are noted, and the radical list is kept apart.
class pagewriter final : public resultwriter {
  public:
    pagewriter(jsonwriter &jw, size_t limit, size_t skip = 0)
        : jw_(jw), limit_(limit), skip_(skip) {}

    struct radical {
        std::string label; // internal text
        long number;
    };
    size_t shown = 0;
    uint64_t counted = 0; // what the search counted: more than shown when it held back
    bool more = false, refusedterm = false;
    std::vector<std::string> links; // located paths, in order, once each
    std::vector<radical> radicals;

    void termbegin(const char *term, resultterm kind) override { jw_.termbegin(term, kind); }
    void termend() override { jw_.termend(); }
    void refused() override {
        refusedterm = true;
        jw_.refused();
    }
    void heading(const resultheading &h) override { jw_.heading(h); }
    void columns(resultcols c, int width) override { jw_.columns(c, width); }
    void entry(const resultentry &e) override {
        if (!room()) return;
        jw_.entry(e);
    }
    void link(int mark, const std::string &path) override {
        if (skipping_) return;
        if (std::find(links.begin(), links.end(), path) == links.end()) links.push_back(path);
        jw_.link(mark, path);
    }
    void linksdone(int count) override {
        if (!skipping_) jw_.linksdone(count);
    }
    void keyline(const char *key, long count) override {
        if (room()) jw_.keyline(key, count);
    }
    void headline(std::string_view head, long page, long offset, bool kanjiform) override {
        if (room()) jw_.headline(head, page, offset, kanjiform);
    }
    void radicalline(std::string_view label, long number) override {
        radicals.push_back({std::string(label), number});
    }
    void kanjiset(resultset s) override { jw_.kanjiset(s); }
    void basebegin(const resultbase &b) override { jw_.basebegin(b); }
    void baseend() override { jw_.baseend(); }
    void wordbegin(const resultword &w) override { jw_.wordbegin(w); }
    void wordend() override { jw_.wordend(); }
    bool enough() const override { return skipped_ >= skip_ && shown >= limit_; }
    void closing(uint64_t count, bool blank) override {
        counted += count;
        jw_.closing(count, blank);
    }
    void failure(const char *msg) override { jw_.failure(msg); }

  private:
    // Whether the next result goes on; the links of one that does not are
    // passed over with it.
    bool room() {
        if (skipped_ < skip_) {
            skipped_++;
            skipping_ = true;
            return false;
        }
        skipping_ = shown >= limit_;
        if (skipping_)
            more = true;
        else
            shown++;
        return !skipping_;
    }
    jsonwriter &jw_;
    size_t limit_, skip_;
    size_t skipped_ = 0;
    bool skipping_ = false;
};

// The facts of the multimedia files the links named: "files": {path: {...} or null}.
void addfiles(std::string &o, const std::vector<std::string> &links) {
    jsonkey(o, "files");
    o += '{';
    bool first = true;
    for (const std::string &path : links) {
        if (!first) o += ',';
        first = false;
        jsonstr(o, path);
        o += ':';
        const mediainfo *m = mediaforpath(path);
        if (!m) {
            o += "null";
            continue;
        }
        o += '{';
        jsonkey(o, "url", true);
        jsonstr(o, m->url);
        jsonkey(o, "name");
        jsonstr(o, m->name);
        jsonkey(o, "type");
        jsonstr(o, m->type);
        jsonkey(o, "inpage");
        o += m->inpage ? "true" : "false";
        jsonkey(o, "size");
        jsonnum(o, static_cast<int64_t>(m->size));
        o += '}';
    }
    o += '}';
}

webreply jsonerror(int status, std::string_view msg) {
    webreply r;
    r.status = status;
    r.body += '{';
    jsonkey(r.body, "error", true);
    jsonstr(r.body, msg);
    r.body += '}';
    return r;
}

const std::string *param(const webparams &p, const char *name) {
    auto it = p.find(name);
    return it == p.end() ? nullptr : &it->second;
}

// What a request of the page asks of the core: terms are UTF-8.
request pagerequest(int menu, int index) {
    request rq;
    rq.menu = menu;
    rq.index = index;
    rq.code = kcodeutf8;
    return rq;
}

int menuof(const std::string *id, int fallback) {
    if (!id) return fallback;
    for (int m = 0; m < menucount; m++)
        if (*id == menutab[m].id) return st->dict.hasmenu(m) ? m : -1;
    return -1;
}

int indexof(const std::string *id) {
    if (!id) return st->defidx;
    for (int i = 0; i < idxcount; i++)
        if (*id == idxtab[i].id) return st->dict.hasindex(i) ? i : -1;
    return -1;
}

// A count of 1 to max written in decimal; -1 otherwise.
long readcount(const std::string &s, long max) {
    if (s.empty() || s.size() > 9) return -1;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v >= 1 && v <= max ? v : -1;
}

// The results a search passes over before those it shows: at most this
// many, so that a request costs no more than reading them.
constexpr long weboffsetmax = 100000;

// The answer of a search or a scan: the term's object, its results from
// offset on and at most limit of them, with what the page needs beside it.
webreply answer(const std::string &term, const request &rq, long limit, long offset) {
    webreply r;
    std::string &o = r.body;
    borrowed w;
    jsonbuf buf;
    jsonwriter jw(collect, &buf);
    pagewriter pw(jw, static_cast<size_t>(limit), static_cast<size_t>(offset));
    w->search(term.c_str(), rq, pw);
    o.reserve(buf.out.size() + 256);
    o += '{';
    jsonkey(o, "result", true);
    o += buf.out;
    jsonkey(o, "offset");
    jsonnum(o, offset);
    jsonkey(o, "shown");
    jsonnum(o, static_cast<int64_t>(pw.shown));
    jsonkey(o, "more");
    o += pw.more || pw.counted > static_cast<uint64_t>(offset) + pw.shown ? "true" : "false";
    jsonkey(o, "refused");
    o += pw.refusedterm ? "true" : "false";
    addfiles(o, pw.links);
    o += '}';
    return r;
}

// The term (q) of a request, at most max bytes; null with the refusal in err.
const std::string *termof(const webparams &p, size_t max, webreply &err) {
    const std::string *term = param(p, "q");
    if (!term || term->empty())
        err = jsonerror(400, "no term (q)");
    else if (term->size() > max)
        err = jsonerror(414, "term too long");
    else if (term->find('\0') != std::string::npos)
        err = jsonerror(400, "NUL in the term");
    else
        return term;
    return nullptr;
}

// A text to scan: the main text's words, in the index i.
webreply scan(const webparams &p) {
    webreply err;
    const std::string *text = termof(p, webtextmax, err);
    if (!text) return err;
    if (!st->dict.hasmenu(menumain)) return jsonerror(404, "no such text to search (m)");
    const int idx = indexof(param(p, "i"));
    if (idx < 0) return jsonerror(404, "no such index (i)");
    long limit = 100;
    if (const std::string *l = param(p, "limit"))
        if ((limit = readcount(*l, weblimitmax)) < 0) return jsonerror(400, "bad limit");
    request rq = pagerequest(menumain, idx);
    rq.scan = true;
    return answer(*text, rq, limit, 0);
}

webreply search(const webparams &p) {
    webreply err;
    const std::string *term = termof(p, webtermmax, err);
    if (!term) return err;
    const int menu = menuof(param(p, "m"), menumain);
    if (menu != menumain && menu != menukanji) return jsonerror(404, "no such text to search (m)");
    const int idx = menu == menumain ? indexof(param(p, "i")) : st->defidx;
    if (idx < 0) return jsonerror(404, "no such index (i)");
    const std::string *mode = param(p, "mode");
    const bool keys = mode && *mode == "keys", heads = mode && *mode == "headwords";
    // The full-text search of the page's 本文 mode: the entries holding the term.
    const bool fulltext = mode && *mode == "text";
    if (mode && !keys && !heads && !fulltext && *mode != "entries")
        return jsonerror(400, "unknown mode");
    long limit = 100;
    if (const std::string *l = param(p, "limit"))
        if ((limit = readcount(*l, weblimitmax)) < 0) return jsonerror(400, "bad limit");
    long offset = 0;
    if (const std::string *f = param(p, "offset"))
        if (*f != "0" && (offset = readcount(*f, weboffsetmax)) < 0)
            return jsonerror(400, "bad offset");
    // The common words first, as the program's --common-first shows them.
    const std::string *common = param(p, "common");
    if (common && *common != "1" && *common != "0") return jsonerror(400, "bad common");
    // A position shows its entry whatever the mode (but the full text's).
    const bool position = !fulltext && (*term)[0] >= '0' && (*term)[0] <= '9';

    request rq = pagerequest(menu, idx);
    rq.mode = position ? resultmode::entries
              : keys   ? resultmode::keys
              : heads  ? resultmode::heads
                       : resultmode::entries;
    rq.commonfirst = common && *common == "1";
    rq.text = fulltext;
    // The page finds words as they appear in text: conjugated, in
    // romanised spellings of long vowels and names.
    rq.deinflect = true;
    return answer(*term, rq, limit, offset);
}

// A front-matter text: its pages as the full print gives them.
webreply text(const webparams &p) {
    const int menu = menuof(param(p, "m"), -1);
    if (menu < 0 || menu == menumain || menu == menukanji)
        return jsonerror(404, "no such front-matter text (m)");
    webreply r;
    std::string &o = r.body;
    const request rq = pagerequest(menu, st->defidx);
    borrowed w;
    jsonbuf buf;
    buf.lines = true;
    jsonwriter jw(collect, &buf);
    pagewriter pw(jw, static_cast<size_t>(-1));
    showall(w->core(), rq, pw);
    jw.finish();
    o += '{';
    jsonkey(o, "menu", true);
    jsonstr(o, menutab[menu].id);
    jsonkey(o, "title");
    jsonsjis(o, menutab[menu].title);
    jsonkey(o, "pages");
    o += '[';
    o += buf.out;
    o += ']';
    addfiles(o, pw.links);
    o += '}';
    return r;
}

// The radical's character: its label up to the blank before its name
// (an ideographic space, internal text).
std::string_view glyphof(std::string_view label) {
    for (size_t i = 0; i < label.size(); i++) {
        const auto c = static_cast<unsigned char>(label[i]);
        if (c == ' ' || c == 0) return label.substr(0, i);
        if (c >= 0x81 && i + 1 < label.size()) {
            if (c == 0x81 && static_cast<unsigned char>(label[i + 1]) == 0x40)
                return label.substr(0, i);
            i++;
        }
    }
    return label;
}

// The radical stroke index names the radicals themselves; a form of one
// (さんずい beside 水) is listed under the radical's character, and goes
// with its strokes.
void formstrokes(const std::vector<pagewriter::radical> &list, std::vector<int> &strokes) {
    for (const pagewriter::radical &r : list) {
        if (r.number < 0 || r.number > slsmaxradical || strokes[static_cast<size_t>(r.number)])
            continue;
        const std::string_view g = glyphof(r.label);
        if (g.empty()) continue;
        for (const pagewriter::radical &o : list)
            if (o.number >= 0 && o.number <= slsmaxradical && glyphof(o.label) == g &&
                strokes[static_cast<size_t>(o.number)]) {
                strokes[static_cast<size_t>(r.number)] = strokes[static_cast<size_t>(o.number)];
                break;
            }
    }
}

bool searchable(long number) {
    return std::any_of(std::begin(bushutab), std::end(bushutab),
                       [&](const bushurow &b) { return b.number == number; });
}

// The radical list, each radical with the strokes of the radical (from the
// radical stroke index), for the page's picker.
std::string makeradicals() {
    const request rq = pagerequest(menukanji, st->defidx);
    borrowed w;
    session &s = w->core();
    termsetup(s, rq);
    jsonbuf buf;
    buf.lines = true;
    jsonwriter jw(collect, &buf);
    pagewriter pw(jw, 0);
    bushulist(s, rq, pw);
    std::vector<int> strokes(slsmaxradical + 1, 0);
    {
        const routeto route(s, pw);
        termfiles files(s);
        if (files.open(filekind::dn, pathptr(s.paths.bushuidx)) == 0) {
            for (int n = 1; n <= dnmaxradicalstrokes; n++) {
                numlist list;
                if (dnitem(s.readers.dn, static_cast<uint32_t>(n), list) != 0) continue;
                for (uint32_t e : list)
                    if (e <= static_cast<uint32_t>(slsmaxradical)) strokes[e] = n;
            }
        }
    }
    formstrokes(pw.radicals, strokes);
    jw.finish();
    {
        std::string o(1, '{');
        jsonkey(o, "radicals", true);
        o += '[';
        bool first = true;
        for (const pagewriter::radical &rad : pw.radicals) {
            if (!first) o += ',';
            first = false;
            o += '{';
            jsonkey(o, "label", true);
            jsonsjis(o, rad.label);
            jsonkey(o, "number");
            jsonnum(o, rad.number);
            jsonkey(o, "strokes");
            const bool known = rad.number >= 0 && rad.number <= slsmaxradical;
            jsonnum(o, known ? strokes[static_cast<size_t>(rad.number)] : 0);
            jsonkey(o, "searchable");
            o += searchable(rad.number) ? "true" : "false";
            o += '}';
        }
        o += ']';
        // Messages of the readers (a file that is missing), as the lines
        // of a run without terms give them.
        jsonkey(o, "messages");
        o += '[';
        o += buf.out;
        o += "]}";
        return o;
    }
}

// Made once, for every request after.
webreply radicals() {
    if (!st->dict.hasmenu(menukanji)) return jsonerror(404, "no kanji dictionary");
    std::call_once(st->radicalsmade, [] { st->radicals = makeradicals(); });
    webreply r;
    r.body = st->radicals;
    return r;
}

// The strokes of a handwriting request, s=[[x,y,x,y,...],...] (JSON: an
// array of strokes, each the coordinates of its points in pairs), in a box
// of w by h; false for anything else or beyond the limits.
bool readink(const std::string &text, webink &ink) {
    size_t i = 0;
    auto blanks = [&] {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            i++;
    };
    auto take = [&](char c) {
        blanks();
        if (i >= text.size() || text[i] != c) return false;
        i++;
        return true;
    };
    auto number = [&](int &v) {
        blanks();
        const bool minus = i < text.size() && text[i] == '-';
        if (minus) i++;
        const size_t from = i;
        long n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - from < 6)
            n = n * 10 + (text[i++] - '0');
        if (i == from || (i < text.size() && text[i] >= '0' && text[i] <= '9')) return false;
        v = static_cast<int>(minus ? -n : n);
        return true;
    };
    size_t points = 0;
    if (!take('[')) return false;
    if (take(']')) return false; // no stroke
    do {
        if (!take('[') || ink.strokes.size() >= webinkstrokes) return false;
        std::vector<std::pair<int, int>> &stroke = ink.strokes.emplace_back();
        do {
            int x, y;
            if (!number(x) || !take(',') || !number(y) || ++points > webinkpoints) return false;
            stroke.emplace_back(std::clamp(x, 0, ink.width), std::clamp(y, 0, ink.height));
        } while (take(','));
        if (!take(']')) return false;
    } while (take(','));
    if (!take(']')) return false;
    blanks();
    return i == text.size();
}

// Whether s is one ideograph in UTF-8 (the unified ideographs, their
// extension A and the compatibility ones), which the kanji search takes as
// a kanji rather than a reading.
bool oneideograph(const std::string &s) {
    if (s.size() != 3) return false;
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80) return false;
    const unsigned c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
           (c >= 0xF900 && c <= 0xFAFF);
}

// Whether the kanji dictionary holds a kanji (UTF-8): its kanji search
// finds it. Known once asked, for every request after.
bool kanjiheld(const std::string &kanji) {
    {
        const std::lock_guard<std::mutex> lock(st->heldlock);
        auto it = st->held.find(kanji);
        if (it != st->held.end()) return it->second;
    }
    request rq = pagerequest(menukanji, st->defidx);
    rq.mode = resultmode::heads;
    jsonbuf buf;
    jsonwriter jw(collect, &buf);
    pagewriter pw(jw, 0);
    {
        borrowed w;
        w->search(kanji.c_str(), rq, pw);
    }
    const bool held = !pw.refusedterm && pw.counted > 0;
    const std::lock_guard<std::mutex> lock(st->heldlock);
    st->held.emplace(kanji, held);
    return held;
}

// A kanji drawn in the page: the recognizer's candidates that the kanji
// dictionary holds, the likeliest first.
webreply handwriting(const webparams &p) {
    if (!st->extras.recognize) return jsonerror(404, "no handwriting model");
    if (!st->dict.hasmenu(menukanji)) return jsonerror(404, "no kanji dictionary");
    const std::string *w = param(p, "w"), *h = param(p, "h"), *strokes = param(p, "s");
    webink ink;
    if (!w || !h || !strokes) return jsonerror(400, "no strokes (w, h, s)");
    const long width = readcount(*w, webinksize), height = readcount(*h, webinksize);
    if (width < 0 || height < 0) return jsonerror(400, "bad size");
    ink.width = static_cast<int>(width);
    ink.height = static_cast<int>(height);
    if (!readink(*strokes, ink)) return jsonerror(400, "bad strokes");
    std::vector<std::string> found = st->extras.recognize(ink, webrecognized);
    webreply r;
    std::string &o = r.body;
    o += '{';
    jsonkey(o, "candidates", true);
    o += '[';
    size_t given = 0;
    for (const std::string &k : found) {
        if (given == webcandidates) break;
        if (!oneideograph(k) || !kanjiheld(k)) continue;
        if (given++) o += ',';
        jsonstr(o, k);
    }
    o += "]}";
    return r;
}

webreply media(std::string_view table, std::string_view file) {
    mediafile m = mediaget(table, file);
    if (m.status != 200)
        return jsonerror(m.status, m.status == 403 ? "not served" : "no such file");
    webreply r;
    r.type = m.info.type;
    r.file = std::move(m.file);
    r.size = m.info.size;
    r.filename = m.info.name;
    r.download = !m.info.inpage;
    return r;
}

webreply lockreply() {
    const weblockstats u = weblockstatsnow();
    webreply r;
    r.body += '{';
    jsonkey(r.body, "requests", true);
    jsonnum(r.body, static_cast<int64_t>(u.requests));
    jsonkey(r.body, "waitns");
    jsonnum(r.body, static_cast<int64_t>(u.waitns));
    jsonkey(r.body, "heldns");
    jsonnum(r.body, static_cast<int64_t>(u.heldns));
    r.body += '}';
    return r;
}

// What the dictionary holds, for the page to offer no more than that.
std::string makeinfo(const webstate &w) {
    auto has = [&](const char *subdir, const char *name) {
        return findfile(w.dict.dirs(), subdir, name).has_value();
    };
    std::string o(1, '{');
    jsonkey(o, "version", true);
    jsonstr(o, progversion);
    jsonkey(o, "menus");
    o += '[';
    bool first = true;
    for (int m = 0; m < menucount; m++) {
        if (!w.dict.hasmenu(m)) continue;
        if (!first) o += ',';
        first = false;
        o += '{';
        jsonkey(o, "id", true);
        jsonstr(o, menutab[m].id);
        jsonkey(o, "title");
        jsonsjis(o, menutab[m].title);
        o += '}';
    }
    o += ']';
    jsonkey(o, "indexes");
    o += '[';
    first = true;
    for (int i = 0; i < idxcount; i++) {
        if (!w.dict.hasindex(i)) continue;
        const idxrow &row = idxtab[i];
        if (!first) o += ',';
        first = false;
        o += '{';
        jsonkey(o, "id", true);
        jsonstr(o, row.id);
        jsonkey(o, "title");
        jsonsjis(o, row.title);
        jsonkey(o, "suffix");
        o += row.revidxname && has(indexdir, row.revidxname) && has(listdir, row.revlstname)
                 ? "true"
                 : "false";
        o += '}';
    }
    o += ']';
    jsonkey(o, "index");
    jsonstr(o, idxtab[w.defidx].id);
    jsonkey(o, "radicals");
    o += w.dict.hasmenu(menukanji) && has(listdir, kanjitab.bushusls2name) ? "true" : "false";
    jsonkey(o, "anki");
    jsonstr(o, w.extras.anki);
    // What the server answers beyond the searches, a name each, so that the
    // page offers no more than there is.
    jsonkey(o, "features");
    o += '[';
    bool firstfeature = true;
    auto feature = [&](const char *name, bool offered) {
        if (!offered) return;
        if (!firstfeature) o += ',';
        firstfeature = false;
        jsonstr(o, name);
    };
    feature("handwriting", w.extras.recognize && w.dict.hasmenu(menukanji));
    // The search deinflects; /api/scan reads a text.
    feature("deinflect", w.dict.hasmenu(menumain));
    feature("scan", w.dict.hasmenu(menumain));
#if KOTOMARU_FTS
    // The full-text search (mode=text), where the index is built.
    feature("text", has(indexdir, ftstab.dbname));
#endif
    o += ']';
    o += '}';
    return o;
}

} // namespace

int webopen(webextras extras) {
    webclose();
    // Terms come as UTF-8, and the answers are UTF-8 whatever was chosen:
    // the output code of the whole process, set before any request runs.
    settings.kcode = kcodeutf8;
    settings.verbose = false;
    auto w = std::make_unique<webstate>(settings.dicpath ? *settings.dicpath : dirlist{},
                                        std::move(extras));
    if (!w->dict.searchable()) return -1;
    // The page starts on the index chosen with -i (in KOTOMARU), or the
    // first one there is.
    w->defidx = settings.idxno;
    for (int i = 0; i < idxcount && !w->dict.hasindex(w->defidx); i++)
        if (w->dict.hasindex(i)) w->defidx = i;
    w->info = makeinfo(*w);
    mediaopen(w->dict.dirs());
    w->open = true;
    st = std::move(w);
    return 0;
}

void webclose() {
    // Every request has ended: the sessions of the pool close their files.
    st.reset();
    mediaclose();
}

webreply webanswer(std::string_view path, const webparams &params) {
    if (!st || !st->open) return jsonerror(503, "no dictionary");
    if (path == "/api/search") return search(params);
    if (path == "/api/scan") return scan(params);
    if (path == "/api/info") {
        webreply r;
        r.body = st->info;
        return r;
    }
    if (path == "/api/text") return text(params);
    if (path == "/api/radicals") return radicals();
    if (path == "/api/lock") return lockreply();
    if (path == "/api/handwriting") return handwriting(params);
    constexpr std::string_view mediadir = "/media/";
    if (path.starts_with(mediadir)) {
        std::string_view rest = path.substr(mediadir.size());
        const size_t slash = rest.find('/');
        if (slash != std::string_view::npos)
            return media(rest.substr(0, slash), rest.substr(slash + 1));
    }
    return jsonerror(404, "not found");
}

bool webhostok(std::string_view host, int port) {
    std::string p(1, ':');
    p += std::to_string(port);
    if (!host.ends_with(p)) return port == 80 && webhostok(std::string(host) + ":80", 80);
    host.remove_suffix(p.size());
    std::string lower(host);
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "127.0.0.1" || lower == "localhost" || lower == "[::1]";
}

weblockstats weblockstatsnow() {
    if (!st) return {};
    return {st->requests.load(), st->waitns.load(), st->heldns.load()};
}
