// Word search by a wildcard pattern: the term compiled (text/pattern.h),
// the index and the path through it chosen (files/keypattern.h), the items
// found shown as the word search shows its lists.
#include "commands/patsearch.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/itemreading.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/keypattern.h"
#include "files/lst.h"
#include "files/spelling.h"
#include "text/output.h"
#include "text/pattern.h"
#include "text/searchkey.h"

namespace {

// The list and the text of a search, opened when first needed: a key list
// reads them only to recover a reading, and only for keys that leave the
// match open. A file that cannot be opened is tried once (its reader has
// said why).
class lazyfiles {
  public:
    lazyfiles(termfiles &files, const char *lst, const char *dat)
        : files_(files), lstpath_(lst), datpath_(dat) {}
    bool lst() {
        if (lst_ == 0) lst_ = files_.lst(lstpath_) == 0 ? 1 : -1;
        return lst_ > 0;
    }
    bool dat() {
        if (dat_ == 0) dat_ = files_.dat(datpath_) == 0 ? 1 : -1;
        return dat_ > 0;
    }

  private:
    termfiles &files_;
    const char *lstpath_, *datpath_;
    int lst_ = 0, dat_ = 0; // 0 not opened yet, 1 open, -1 cannot be opened
};

// Whether a filed form of a headword line (a headword, or an entry's first
// line) that the key begins with matches the pattern whole.
bool formmatches(std::string_view line, std::string_view key, const pattern &p) {
    std::vector<std::string_view> forms;
    spellforms(line, forms);
    for (std::string_view f : forms)
        if (spellfiled(f) && f.starts_with(key) && p.match(f)) return true;
    return false;
}

// The spelling index along path (prefix or scan): a key that may be cut and
// leaves the match open keeps the elements one of whose forms that begin
// with it matches whole; an element that cannot be checked is kept, so that
// the search shows it with its failure.
void spellwalk(session &s, lazyfiles &lazy, const pattern &p, patpath path,
               std::vector<patfound> &out) {
    const idxheader *h = idxgethdr(s.readers.idx);
    if (!h) return;
    const uint32_t keysize = idxlayoutof(*h).keysize;
    const std::string start = patstart(p, path, keysize);
    const char *found = nullptr;
    numlist list;
    std::string text;
    for (int next = 0; idxprefix(s.readers.idx, start.c_str(), next, found, list) == 0; next = 1) {
        const std::string_view key(found, strnlen(found, keysize));
        const patresult v = patkey(p, key, keysize, keyorder::forward);
        if (v == patno) continue;
        if (v == patmaybe) {
            numlist kept;
            for (uint32_t n : list) {
                lstrec rec;
                if (!lazy.lst() || lstread(s.readers.lst, n, rec) != 0) {
                    kept.push_back(n);
                    continue;
                }
                const std::string_view head = lstheadword(rec);
                if (!spellcut(head)) {
                    if (formmatches(head, key, p)) kept.push_back(n);
                    continue;
                }
                // A headword cut in the list: its forms from the text.
                const textpos pos = lstpos(rec);
                if (!lazy.dat() || dattext(s.readers.dat, pos.page, pos.offset, text) != 0 ||
                    formmatches(text, key, p))
                    kept.push_back(n);
            }
            if (kept.empty()) continue;
            list = std::move(kept);
        }
        out.push_back({std::string(key), std::move(list)});
    }
}

} // namespace

bool patternterm(const char *term, int16_t code) {
    std::string typed;
    return term && tosjis(term, code, typed) && ispattern(typed);
}

void wordheading(const request &rq, bool spell, int match, const char *key, resultwriter &out) {
    resultheading h;
    h.mode = rq.mode;
    h.data = menutab[rq.menu].title;
    h.index = spell ? spelltab.title : idxtab[rq.index].title;
    h.indexid = idxtab[rq.index].id;
    h.spelling = spell;
    h.match = match;
    h.key = key;
    out.heading(h);
    if (!rq.verbose) return;
    if (rq.mode == resultmode::keys)
        out.columns(resultcols::keys);
    else if (rq.mode == resultmode::heads)
        out.columns(resultcols::heads);
}

int patsearch(const char *term, session &s, const request &rq, resultwriter &out,
              const elementshow &how) {
    std::string typed;
    if (!term || !tosjis(term, rq.code, typed)) {
        out.failf("%s: 検索文字列に誤りがあります\n\n", progname);
        return termrefused;
    }
    pattern p;
    switch (p.compile(typed)) {
    case patok:
        break;
    case patlong:
        out.failf("%s: 検索パターンが長すぎます\n\n", progname);
        return termrefused;
    case patempty:
        return termrefused;
    default:
        out.failf("%s: 検索文字列に誤りがあります\n\n", progname);
        return termrefused;
    }
    const located &at = s.paths;
    const bool whole = rq.index == idxwhole;
    const bool spell = p.written() && at.spellidx;
    // A reading in katakana is filed in hiragana in the whole dictionary's
    // indexes, as an exact term in katakana is looked up there.
    if (whole && !spell) p.compile(typed, true);
    // The suffix index only where a cut key's reading can be had, so that
    // it answers as the reading index does.
    const patpath path = patchoose(p, whole && !spell && at.revidx && at.revlst);
    const bool rev = path == patpath::suffix;
    const char *ipath = pathptr(spell ? at.spellidx : rev ? at.revidx : at.idx);
    const char *lpath = pathptr(rev ? at.revlst : at.lst);

    termfiles files(s);
    if (files.idx(ipath, lpath) != 0) return -1;
    const bool keys = rq.mode == resultmode::keys, heads = rq.mode == resultmode::heads;
    if (!keys && files.lst(lpath) != 0) return -1;
    if (!keys && !heads && files.dat(pathptr(at.dat)) != 0) return -1;
    lazyfiles lazy(files, lpath, pathptr(at.dat));

    wordheading(rq, spell, matchpattern, p.text().c_str(), out);

    std::vector<patfound> found;
    if (spell) {
        spellwalk(s, lazy, p, path, found);
    } else if (whole) {
        std::string text;
        patwalk(
            s.readers.idx, p, path,
            [&](const numlist &list, std::string &r) {
                if (list.empty() || !lazy.lst() || !lazy.dat()) return -1;
                return recreading(s.readers.lst, s.readers.dat, list[0], r, text);
            },
            found);
    } else {
        // No reading to recover: every key is matched as it stands.
        patwalk(
            s.readers.idx, p, path, [](const numlist &, std::string &) { return -1; }, found);
        std::erase_if(found, [&](const patfound &f) { return !p.match(f.key); });
    }

    uint64_t total = 0;
    // A record filed under two forms that both match is shown once.
    std::set<uint32_t> shown;
    for (const patfound &f : found) {
        if (keys) {
            out.keyline(f.key.c_str(), static_cast<long>(f.list.size()));
            total += 1;
            continue;
        }
        for (uint32_t n : f.list) {
            if (spell && !shown.insert(n).second) continue;
            if (!out.enough() && !how.show(n, files, rq, out)) how.missing(p.text(), out);
            total += 1;
        }
    }
    out.closing(total, (keys || heads) && total > 0);
    return 0;
}
