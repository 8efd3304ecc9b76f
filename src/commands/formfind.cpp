// Forms looked up whole in the reading or the spelling index, their records
// and marks kept for the rest of the term: a scan looks the same short
// forms up again and again (る, いる, する), and a deinflection reads the
// entries of a base's records once however many of its ways ask.
#include "commands/formfind.h"

#include <algorithm>
#include <cstring>

#include "base/catalogue.h"
#include "commands/links.h"
#include "commands/wordsearch.h"
#include "files/dat.h"
#include "files/spelling.h"
#include "text/kana.h"
#include "text/searchkey.h"

namespace {

bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Whether s names a character other than kana and the long mark, as the
// search-term conversion decides what is a written form.
bool haswritten(std::string_view s) {
    for (size_t i = 0; i < s.size(); i++) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (!islead(c) || i + 1 >= s.size()) continue;
        if (!kanachar(c, static_cast<unsigned char>(s[i + 1]))) return true;
        i++;
    }
    return false;
}

// The reading of a headword: what stands before its 【 (all of it without
// one).
std::string_view headreading(std::string_view head) {
    for (size_t i = 0; i + 1 < head.size(); i++) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == 0x81 && static_cast<unsigned char>(head[i + 1]) == 0x79) return head.substr(0, i);
        if (islead(c)) i++;
    }
    return head;
}

// Whether an entry's text marks its word as common: a line of the mark
// alone, as the word search reads it.
bool markedcommon(std::string_view text) {
    const std::string_view mark = commonmark;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(at, end - at) == mark) return true;
        at = end + 1;
    }
    return false;
}

// The key of form cut to the key field, at a character's end.
std::string cutkey(const std::string &form, size_t keysize) {
    size_t n = 0;
    while (n < form.size()) {
        const size_t w = islead(static_cast<unsigned char>(form[n])) ? 2 : 1;
        if (n + w > keysize) break;
        n += w;
    }
    return form.substr(0, n);
}

} // namespace

formfinder::formfinder(session &s, const request &rq, termfiles &files)
    : s_(s), rq_(rq), files_(files), reading_(&s.msgs()), spelling_(&s.msgs()) {}

formfinder::~formfinder() {
    if (idxisopen(reading_)) idxclose(reading_);
    if (idxisopen(spelling_)) idxclose(spelling_);
}

int formfinder::open() {
    const located &at = s_.paths;
    // The marks are read from the text, whatever is shown of the entries.
    if (files_.lst(pathptr(at.lst)) != 0) return -1;
    return files_.dat(pathptr(at.dat));
}

bool formfinder::written(std::string_view form) const {
    return s_.paths.spellidx && haswritten(form);
}

std::string formfinder::keyof(std::string_view form) const {
    return !written(form) && rq_.index == idxwhole ? tohira(form) : std::string(form);
}

idxreader *formfinder::index(bool written) {
    const located &at = s_.paths;
    const char *path = pathptr(written ? at.spellidx : at.idx);
    // The session's index where the term's own search left it open on that
    // file (nothing else reads it while the finder lives).
    const char *held = idxgetpath(s_.readers.idx);
    if (path && held && std::strcmp(path, held) == 0) return &s_.readers.idx;
    idxreader &r = written ? spelling_ : reading_;
    int &state = written ? spellingopen_ : readingopen_;
    if (state == 0) {
        state = idxopen(r, path) == 0 ? 1 : -1;
        if (state > 0) idxlist(r, &s_.readers.lst, pathptr(at.lst));
    }
    return state > 0 ? &r : nullptr;
}

size_t formfinder::keysize(std::string_view form) {
    idxreader *r = index(written(form));
    const idxheader *h = r ? idxgethdr(*r) : nullptr;
    return h ? h->keysize & 0xFFFFu : 0;
}

std::string formfinder::key(std::string_view form) {
    return cutkey(keyof(form), keysize(form));
}

bool formfinder::probe(std::string_view form, bool spelling, bool &exact) {
    exact = false;
    if (spelling && !hasspelling()) return false;
    idxreader *r = index(spelling);
    const idxheader *h = r ? idxgethdr(*r) : nullptr;
    if (!h) return false;
    const std::string whole = !spelling && rq_.index == idxwhole ? tohira(form) : std::string(form);
    const std::string key = cutkey(whole, h->keysize & 0xFFFFu);
    if (key.empty()) return false;
    const char *found = nullptr;
    numlist list;
    if (idxprefix(*r, key.c_str(), 0, found, list) != 0) return false;
    exact = found && key == found;
    return true;
}

const std::vector<formrec> *formfinder::find(std::string_view form) {
    const bool w = written(form);
    const std::string whole = keyof(form);
    // The two indexes hold different forms, so a key names one place.
    auto [it, fresh] = found_.try_emplace(std::string(1, w ? 'w' : 'r') + whole);
    std::vector<formrec> &recs = it->second;
    if (!fresh) return recs.empty() ? nullptr : &recs;
    idxreader *r = index(w);
    if (!r) return nullptr;
    const size_t ks = keysize(form);
    const std::string key = cutkey(whole, ks);
    numlist list;
    if (key.empty() || idxfind(*r, key.c_str(), list) != 0) return nullptr;
    // A key that fills the field may be the first bytes of longer forms.
    const bool check = key.size() < whole.size() || whole.size() >= ks;
    for (uint32_t n : list) {
        formrec fr;
        fr.n = n;
        if (lstread(s_.readers.lst, n, fr.rec) != 0) continue;
        if (check) {
            const std::string_view head = lstheadword(fr.rec);
            if (w) {
                bool keep = true;
                if (!spellcut(head)) {
                    keep = spellmatch(head, form, false);
                } else {
                    const textpos pos = lstpos(fr.rec);
                    if (dattext(s_.readers.dat, pos.page, pos.offset, text_) == 0)
                        keep = spellmatch(text_, form, false);
                }
                if (!keep) continue;
            } else if (std::string_view rd = headreading(head);
                       rd.size() + 2 < lstheadsize && keyof(rd) != whole) {
                // A reading that fills the headword field may have been cut.
                continue;
            }
        }
        recs.push_back(fr);
    }
    return recs.empty() ? nullptr : &recs;
}

const formfinder::readof &formfinder::textof(const formrec &r) {
    auto [it, fresh] = read_.try_emplace(r.n);
    if (fresh) {
        const textpos pos = lstpos(r.rec);
        if (dattext(s_.readers.dat, pos.page, pos.offset, text_) == 0) {
            it->second.marks = readmarks(text_);
            it->second.common = markedcommon(text_);
        }
    }
    return it->second;
}

const posmarks &formfinder::marks(const formrec &r) {
    return textof(r).marks;
}

bool formfinder::common(const formrec &r) {
    return textof(r).common;
}

void formfinder::order(std::vector<const formrec *> &recs) {
    if (!rq_.commonfirst) return;
    std::stable_partition(recs.begin(), recs.end(), [&](const formrec *r) { return common(*r); });
}

bool formshow(const formrec &r, termfiles &files, const request &rq, resultwriter &out) {
    session &s = files.owner();
    const textpos pos = lstpos(r.rec);
    if (rq.mode == resultmode::heads) {
        out.headline(lstheadword(r.rec), static_cast<long>(pos.page), static_cast<long>(pos.offset),
                     false);
        return true;
    }
    if (dattext(s.readers.dat, pos.page, pos.offset, s.entry) != 0) {
        const std::string head(lstheadword(r.rec));
        out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
        return false;
    }
    out.entry({lstheadword(r.rec), pos, s.entry.c_str()});
    showlinks(files, pos.page, pos.offset, s.entry.c_str(), out);
    return true;
}
