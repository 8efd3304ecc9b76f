// The JSON Lines writer. Inside a term the results are gathered and the
// term's object is written when it ends; outside one each thing is a line of
// its own. An entry stays open after it is handed over, since its links
// follow it one by one; whatever comes next closes it.
#include "json/jsonwriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "base/catalogue.h"
#include "files/dhlinkformat.h"
#include "text/output.h"
#include "text/searchkey.h"
#include "json/json.h"

namespace {

// A term's object is handed on in pieces of about this size.
constexpr size_t emitsize = 65536;

// Where the usage text goes while a refused term collects it.
std::string *joining = nullptr;

void join(const char *msg) {
    if (joining) *joining += msg;
}

const char *matchname(int kind) {
    switch (kind) {
    case matchexact:
        return "exact";
    case matchprefix:
        return "prefix";
    case matchsuffix:
        return "suffix";
    case matchpattern:
        return "pattern";
    case matchtext:
        return "text";
    default:
        return nullptr;
    }
}

const char *modename(resultmode m) {
    switch (m) {
    case resultmode::keys:
        return "keys";
    case resultmode::heads:
        return "headwords";
    default:
        return "entries";
    }
}

const char *setname(resultset s) {
    switch (s) {
    case resultset::kanji:
        return "kanji";
    case resultset::reading:
        return "reading";
    case resultset::strokes:
        return "strokes";
    case resultset::radicalstrokes:
        return "radicalstrokes";
    default:
        return "radical";
    }
}

const char *termname(resultterm k) {
    switch (k) {
    case resultterm::word:
        return "word";
    case resultterm::position:
        return "position";
    case resultterm::text:
        return "text";
    case resultterm::scan:
        return "scan";
    default:
        return "kanji";
    }
}

// "reasons": the names of a chain, innermost first.
void addreasons(std::string &o, const std::vector<inflreason> *reasons) {
    jsonkey(o, "reasons");
    o += '[';
    if (reasons)
        for (size_t i = 0; i < reasons->size(); i++) {
            if (i) o += ',';
            jsonstr(o, reasonname((*reasons)[i]));
        }
    o += ']';
}

// An object being made in memory of the writer's that grows as needed and
// is kept from one object to the next. Where it writes is kept in the
// object itself, not looked up in the vector after every store (which the
// compiler must assume a store of characters may change).
class rawbuf {
  public:
    // Made after the first n bytes of v.
    explicit rawbuf(std::vector<char> &v, size_t n = 0) : v_(v) {
        if (v_.size() < 4096) v_.resize(4096);
        at(n);
    }
    const char *data() const { return base_; }
    size_t size() const { return static_cast<size_t>(o_ - base_); }
    void put(std::string_view s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        o_ += s.size();
    }
    // The n bytes made from at on, once more.
    void again(size_t at, size_t n) {
        room(n);
        std::memcpy(o_, base_ + at, n);
        o_ += n;
    }
    // A text position, "page.offset" with its quotes; the page's part as
    // last made when it is the same page (a run of entries shares it).
    void pos(textpos p, pagechars &last) {
        char *o = room(32);
        if (!last.n || last.page != p.page) {
            last.chars[0] = '"';
            char *end = std::to_chars(last.chars + 1, last.chars + 11, p.page).ptr;
            *end++ = '.';
            last.n = static_cast<unsigned char>(end - last.chars);
            last.page = p.page;
        }
        std::memcpy(o, last.chars, sizeof last.chars);
        o += last.n;
        o = std::to_chars(o, o + 10, p.offset).ptr;
        *o++ = '"';
        o_ = o;
    }
    // Internal text as JSON string characters (jsonsjisin); whether it
    // converted whole (jsonsjisto).
    bool sjis(std::string_view s, bool crlf) {
        const char *p = s.data(), *end = p + s.size();
        // Room for the usual text at first, more while it does not go on.
        size_t want = 2 * s.size() + 2 * jsonslack;
        bool whole = true;
        while (p != end) {
            const char *from = p;
            room(want);
            o_ = jsonsjisto(o_, end_ - jsonslack, p, end, crlf, &whole);
            if (p == from) want = 2 * v_.size();
        }
        return whole;
    }

  private:
    char *room(size_t k) {
        if (static_cast<size_t>(end_ - o_) < k) grow(k);
        return o_;
    }
    void grow(size_t k) {
        const size_t n = size();
        v_.resize(std::max(2 * v_.size(), n + k));
        at(n);
    }
    void at(size_t n) {
        base_ = v_.data();
        end_ = base_ + v_.size();
        o_ = base_ + n;
    }
    std::vector<char> &v_;
    char *base_, *end_, *o_;
};

} // namespace

jsonwriter::jsonwriter(emitfn emit, void *ctx) : emit_(emit), ctx_(ctx) {}

jsonwriter::~jsonwriter() {
    flushlines();
}

void jsonwriter::finish() {
    closeentry();
    flushlines();
}

void jsonwriter::flushlines() {
    if (!linesn_) return;
    emit_({lines_.data(), linesn_}, false, ctx_);
    linesn_ = 0;
}

void jsonwriter::termbegin(const char *term, resultterm kind) {
    closeentry();
    flushlines();
    interm_ = true;
    resultsopen_ = false;
    term_.clear();
    errors_.clear();
    count_ = 0;
    set_ = nullptr;
    from_.clear();
    scan_ = kind == resultterm::scan;
    wordsopen_ = inword_ = false;
    term_ += '{';
    jsonkey(term_, "term", true);
    jsonstr(term_, term ? term : "");
    jsonkey(term_, "search");
    jsonstr(term_, termname(kind));
}

void jsonwriter::termend() {
    if (!interm_) return;
    closeentry();
    wordend();
    interm_ = false;
    if (scan_ && !wordsopen_) {
        jsonkey(term_, "words");
        term_ += '[';
    } else if (!scan_) {
        openresults();
    }
    term_ += ']';
    jsonkey(term_, "count");
    jsonnum(term_, static_cast<int64_t>(count_));
    jsonkey(term_, "errors");
    term_ += '[';
    term_ += errors_;
    term_ += "]}";
    emit_(term_, true, ctx_);
}

void jsonwriter::refused() {
    if (!usage_) return;
    std::string joined;
    joining = &joined;
    setmsgsink(join);
    usage_();
    setmsgsink(nullptr);
    joining = nullptr;
    adderror(joined);
}

void jsonwriter::heading(const resultheading &h) {
    // The heading's facts are members of the term's object, ahead of its
    // results; a run without terms has nothing to add them to.
    if (!interm_ || resultsopen_) return;
    std::string &f = term_;
    if (h.op == resultop::position) return;
    jsonkey(f, "mode");
    jsonstr(f, modename(h.mode));
    if (h.op == resultop::scan) {
        jsonkey(f, "index");
        jsonstr(f, h.indexid ? h.indexid : "");
        return;
    }
    if (h.op == resultop::search) {
        // A full-text search names no index row.
        if (h.indexid) {
            jsonkey(f, "index");
            jsonstr(f, h.indexid);
        }
        if (h.spelling) {
            jsonkey(f, "spelling");
            f += "true";
        }
        jsonkey(f, "match");
        jsonstr(f, matchname(h.match));
        jsonkey(f, "key");
        jsonsjis(f, h.key);
        return;
    }
    if (h.op != resultop::kanji) return;
    if (h.key) {
        if (h.iskanji) {
            jsonkey(f, "kanji");
            jsonsjis(f, h.key);
        } else {
            jsonkey(f, "reading");
            jsonsjis(f, h.key);
            jsonkey(f, "match");
            jsonstr(f, matchname(h.match));
        }
    }
    if (h.strokes > 0) {
        jsonkey(f, "strokes");
        jsonnum(f, h.strokes);
    }
    if (h.radicalstrokes > 0) {
        jsonkey(f, "radicalstrokes");
        jsonnum(f, h.radicalstrokes);
    }
    if (h.radical > 0) {
        jsonkey(f, "radical");
        jsonnum(f, h.radical);
        jsonkey(f, "radicalname");
        jsonsjis(f, h.bushuname ? h.bushuname : "");
    }
}

void jsonwriter::columns(resultcols, int) {}

// The results follow the term's other members in its object as they come.
void jsonwriter::openresults() {
    if (resultsopen_) return;
    resultsopen_ = true;
    jsonkey(term_, "results");
    term_ += '[';
}

void jsonwriter::beginresult() {
    closeentry();
    if (interm_) {
        // What the term holds so far is complete: hand it on.
        if (term_.size() >= emitsize) {
            emit_(term_, false, ctx_);
            term_.clear();
        }
        if (inword_) {
            // A word's results are its own array.
            if (wordresults_) term_ += ',';
            wordresults_ = true;
        } else if (resultsopen_)
            term_ += ',';
        else
            openresults();
        cur_ = &term_;
    } else {
        line_.clear();
        cur_ = &line_;
    }
}

void jsonwriter::endresult() {
    if (interm_) return;
    if (!batch_) {
        emit_(line_, true, ctx_);
        return;
    }
    rawbuf b(lines_, linesn_);
    b.put(line_);
    b.put("\n");
    linesn_ = b.size();
    if (linesn_ >= batch_) flushlines();
}

void jsonwriter::closeentry() {
    if (!entryopen_) return;
    entryopen_ = false;
    if (!interm_ && batch_ && line_.empty()) {
        // A batched entry without links: its end goes straight after it.
        rawbuf b(lines_, linesn_);
        b.put("]}\n");
        linesn_ = b.size();
        if (linesn_ >= batch_) flushlines();
        return;
    }
    *cur_ += "]}";
    endresult();
}

void jsonwriter::entry(const resultentry &e) {
    beginresult();
    const bool stored = !e.text;
    std::string_view text = stored ? e.stored : std::string_view(e.text);
    // The object up to its links is made in one piece and appended at once
    // (an export makes one for every entry of the dictionary); out of a
    // term a batch takes it in place, its links and its end after it.
    const bool inplace = !interm_ && batch_;
    rawbuf b(inplace ? lines_ : scratch_, inplace ? linesn_ : 0);
    size_t head = 0, headlen = 0; // the headword's converted characters in b
    bool headwhole = false;       // and they are all of it, in whole characters
    if (e.head) {
        b.put("{\"headword\":\"");
        head = b.size();
        headwhole = b.sjis(*e.head, false);
        headlen = b.size() - head;
        b.put("\",\"position\":");
    } else {
        b.put("{\"position\":");
    }
    b.pos(e.pos, pagechars_);
    if (e.kanji) {
        b.put(",\"menu\":\"");
        b.put(menutab[menukanji].id);
        b.put("\"");
    }
    b.put(",\"text\":\"");
    // A text whose first line is the headword (as most are) takes the
    // headword's conversion for it, when the headword converted whole: it
    // ends with a whole character (a lead byte left alone would pair with
    // what follows in text) and holds no NUL.
    if (headwhole && text.starts_with(*e.head)) {
        b.again(head, headlen);
        text.remove_prefix(e.head->size());
    }
    b.sjis(text, stored);
    b.put("\"");
    if (!from_.empty()) b.put(from_);
    b.put(",\"links\":[");
    if (inplace)
        linesn_ = b.size();
    else
        cur_->append(b.data(), b.size());
    entryopen_ = true;
    firstlink_ = true;
}

void jsonwriter::link(int mark, const std::string &path) {
    if (!entryopen_) return;
    std::string &o = *cur_;
    if (!firstlink_) o += ',';
    firstlink_ = false;
    char code[8];
    static const char hex[] = "0123456789abcdef";
    code[0] = hex[linkmarklead >> 4];
    code[1] = hex[linkmarklead & 15];
    code[2] = hex[(mark >> 4) & 15];
    code[3] = hex[mark & 15];
    o += '{';
    jsonkey(o, "mark", true);
    jsonstr(o, std::string_view(code, 4));
    jsonkey(o, "label");
    // The mark itself, converted as the text is: its substitute, in UTF-8
    // as it stands when a -g file gave it so.
    const char pair[2] = {static_cast<char>(linkmarklead), static_cast<char>(mark)};
    jsonsjis(o, std::string_view(pair, 2));
    jsonkey(o, "file");
    jsonstr(o, path);
    o += '}';
}

void jsonwriter::linksdone(int) {}

void jsonwriter::keyline(const char *key, long count) {
    beginresult();
    std::string &o = *cur_;
    o += '{';
    jsonkey(o, "key", true);
    jsonsjis(o, key);
    jsonkey(o, "count");
    jsonnum(o, count);
    o += from_;
    o += '}';
    endresult();
}

void jsonwriter::headline(std::string_view head, long page, long offset, bool kanjiform) {
    beginresult();
    std::string &o = *cur_;
    o += '{';
    jsonkey(o, "headword", true);
    jsonsjis(o, head);
    jsonkey(o, "position");
    jsonpos(o, page, kanjiform ? 0 : offset);
    if (kanjiform) {
        jsonkey(o, "menu");
        jsonstr(o, menutab[menukanji].id);
    }
    if (interm_ && set_) {
        jsonkey(o, "set");
        jsonstr(o, set_);
    }
    o += from_;
    o += '}';
    endresult();
}

void jsonwriter::radicalline(std::string_view label, long number) {
    beginresult();
    std::string &o = *cur_;
    o += '{';
    jsonkey(o, "label", true);
    jsonsjis(o, label);
    jsonkey(o, "number");
    jsonnum(o, number);
    o += '}';
    endresult();
}

void jsonwriter::kanjiset(resultset s) {
    set_ = setname(s);
}

void jsonwriter::basebegin(const resultbase &b) {
    from_.clear();
    if (!b.tried.empty()) {
        jsonkey(from_, "tried");
        jsonsjis(from_, b.tried);
    }
    if (b.reasons) {
        jsonkey(from_, "deinflected");
        from_ += '{';
        jsonkey(from_, "base", true);
        jsonsjis(from_, b.base);
        addreasons(from_, b.reasons);
        from_ += '}';
    }
}

void jsonwriter::baseend() {
    closeentry();
    from_.clear();
}

// A word's object: where it stands, its text, its base form and the
// reasons, then its results.
void jsonwriter::wordbegin(const resultword &w) {
    if (!interm_) return;
    closeentry();
    wordend();
    if (term_.size() >= emitsize) {
        emit_(term_, false, ctx_);
        term_.clear();
    }
    if (wordsopen_) {
        term_ += ',';
    } else {
        wordsopen_ = true;
        jsonkey(term_, "words");
        term_ += '[';
    }
    term_ += '{';
    jsonkey(term_, "at", true);
    jsonnum(term_, static_cast<int64_t>(w.at));
    jsonkey(term_, "text");
    jsonsjis(term_, w.text);
    jsonkey(term_, "base");
    jsonsjis(term_, w.base);
    addreasons(term_, w.reasons);
    jsonkey(term_, "results");
    term_ += '[';
    inword_ = true;
    wordresults_ = false;
}

void jsonwriter::wordend() {
    if (!inword_) return;
    closeentry();
    inword_ = false;
    term_ += "]}";
}

void jsonwriter::closing(uint64_t count, bool) {
    count_ += count;
}

void jsonwriter::failure(const char *msg) {
    adderror(msg ? msg : "");
}

// A message without its line ends: a term's member, or outside a term a
// line {"errors": [...]} of its own.
void jsonwriter::adderror(std::string_view msg) {
    while (!msg.empty() && msg.back() == '\n')
        msg.remove_suffix(1);
    if (interm_) {
        if (!errors_.empty()) errors_ += ',';
        jsonsjis(errors_, msg);
        return;
    }
    beginresult();
    line_ += '{';
    jsonkey(line_, "errors", true);
    line_ += '[';
    jsonsjis(line_, msg);
    line_ += "]}";
    endresult();
}

void jsonstdout(std::string_view text, bool lineend, void *) {
    if (lineend)
        putline(text.data(), text.size());
    else
        putbytes(text.data(), text.size());
}
