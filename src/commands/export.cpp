// The export of a whole text as entries. The list is read in file order
// and each record's entry shown unless its text position came before. The
// positions seen are kept for each page as how far its entries have all
// been shown, and the few shown besides (the list names most entries in
// text order), so the memory grows with the pages, a few bytes each, never
// with the text or the records. The pass over the text finds the entries no
// record names: an entry begins a page or follows an empty line (CR CR).
#include "commands/export.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "commands/links.h"
#include "files/dat.h"
#include "files/dhlinkformat.h"
#include "files/lst.h"

namespace {

using progressfn = void (*)(const char *what, uint64_t done, uint64_t total);

constexpr uint32_t progressstep = 4096;
constexpr uint32_t recordblock = 1024; // list records read at once

// Where the pass over a page finds the entry at or after at: past the
// CRs there (an entry begins a page or follows an empty line).
uint32_t nextentry(const char *data, uint32_t len, uint32_t at) {
    while (at < len && data[at] == '\r')
        at++;
    return at;
}

// Whether an entry begins at at of a page: the first byte that is no CR
// after an empty line (two CRs), or at the page's start.
bool beginsentry(const char *data, uint32_t len, uint32_t at) {
    if (at >= len || data[at] == '\r') return false;
    uint32_t crs = 0;
    while (crs < at && data[at - 1 - crs] == '\r')
        crs++;
    return crs == at || crs >= 2;
}

// Text positions already exported: for each page, how far the entries that
// the pass over it would find have all been (every entry that begins before
// from), and the positions exported besides, in order: entries ahead of
// from, and any position that begins no entry.
class seenset {
  public:
    // Whether the position was exported; data and len: its page, loaded
    // (null: not at hand).
    bool has(textpos p, const char *data, uint32_t len) const {
        if (p.page >= pages_.size() || p.offset > datmaxpage) return false;
        const pagestate &pg = pages_[p.page];
        if (data && p.offset < pg.from && beginsentry(data, len, p.offset)) return true;
        return std::binary_search(pg.besides.begin(), pg.besides.end(),
                                  static_cast<uint16_t>(p.offset));
    }
    // The entry at p, whose text ends at end on the page loaded in dat, has
    // been exported. Only positions whose text was read come here: the page
    // exists, the offset lies inside it.
    void add(textpos p, uint32_t end, const datreader &dat) {
        if (p.offset > datmaxpage) return;
        if (p.page >= pages_.size()) pages_.resize(size_t(p.page) + 1);
        pagestate &pg = pages_[p.page];
        const char *data = datgetpage(dat);
        const uint32_t len = datgetlen(dat);
        std::vector<uint16_t> &b = pg.besides;
        if (nextentry(data, len, pg.from) != p.offset) {
            const auto at = static_cast<uint16_t>(p.offset);
            const auto it = std::lower_bound(b.begin(), b.end(), at);
            if (it == b.end() || *it != at) b.insert(it, at);
            return;
        }
        // The next entry the pass would find: it goes on after it, and after
        // those exported ahead that follow on.
        pg.from = end + 1;
        for (uint32_t next; (next = nextentry(data, len, pg.from)) < len;) {
            const auto it = std::lower_bound(b.begin(), b.end(), static_cast<uint16_t>(next));
            if (it == b.end() || *it != next) break;
            b.erase(it);
            pg.from = datentryend(dat, next) + 1;
        }
        pg.done = nextentry(data, len, pg.from) >= len;
    }
    // Where the pass over a page's text goes on: every entry it would find
    // before that offset has been exported (all of them when done). The
    // list names most entries in text order, so most pages need no pass.
    uint32_t from(uint32_t page) const { return page < pages_.size() ? pages_[page].from : 0; }
    bool done(uint32_t page) const { return page < pages_.size() && pages_[page].done; }

  private:
    struct pagestate {
        uint32_t from = 0;
        bool done = false;
        std::vector<uint16_t> besides;
    };
    std::vector<pagestate> pages_; // by page number
};

// An entry straight from its page; the text is copied only to look for
// its links, and only when it holds the lead byte of the link marks (most
// entries need no scan).
void show(termfiles &files, resultwriter &out, const resultentry &e, bool marks) {
    session &s = files.owner();
    out.entry(e);
    if (!s.paths.inf) return; // no links to find
    if (!marks) {
        out.linksdone(0);
        return;
    }
    if (dattext(s.readers.dat, e.pos.page, e.pos.offset, s.entry) == 0)
        showlinks(files, e.pos.page, e.pos.offset, s.entry.c_str(), out);
}

// The records of the open list in file order, read a block at a time; a
// record that cannot be read ends the list, as in the headword listing.
// kanji: the positions are the kanji dictionary's.
void listpass(termfiles &files, resultwriter &out, progressfn progress, uint64_t total,
              seenset &seen, bool kanji) {
    readerset &rs = files.owner().readers;
    std::vector<lstrec> block(recordblock);
    uint64_t n = 0;
    for (uint32_t first = 1;; first += recordblock) {
        const long got = lstblock(rs.lst, first, recordblock, block.data());
        for (long i = 0; i < got; i++) {
            const lstrec &rec = block[static_cast<size_t>(i)];
            if (progress && ++n % progressstep == 0) progress("entries", n, total);
            const textpos pos = lstpos(rec);
            // The pass reads the text a page at a time.
            const bool loaded = datpage(rs.dat, pos.page) == 0;
            if (seen.has(pos, loaded ? datgetpage(rs.dat) : nullptr, datgetlen(rs.dat))) continue;
            std::string_view text;
            bool marks = false;
            if (datstored(rs.dat, pos.page, pos.offset, text, &marks) != 0) {
                const std::string head(lstheadword(rec));
                out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
                continue;
            }
            seen.add(pos, pos.offset + static_cast<uint32_t>(text.size()), rs.dat);
            show(files, out, {lstheadword(rec), pos, nullptr, text, kanji}, marks);
        }
        if (got < long(recordblock) || first > UINT32_MAX - recordblock) break;
    }
    if (progress) progress("entries", n, total);
}

// Every entry of the text that the list did not name, page by page (kanji
// as for listpass).
int textpass(termfiles &files, resultwriter &out, progressfn progress, const seenset &seen,
             bool kanji) {
    datreader &dat = files.owner().readers.dat;
    const uint32_t count = datgetcount(dat);
    for (uint32_t page = 1; page - 1 < count; page++) {
        if (progress && page % 64 == 0) progress("pages", page, count);
        if (seen.done(page)) continue;
        if (datpage(dat, page) != 0) {
            out.failf("DAT: \"%lu.0\"が見つかりません\n", static_cast<unsigned long>(page));
            return -1;
        }
        const char *data = datgetpage(dat);
        const uint32_t len = datgetlen(dat);
        for (uint32_t at = nextentry(data, len, seen.from(page)); at < len;) {
            const textpos pos{page, at};
            std::string_view text;
            bool marks = false;
            if (!seen.has(pos, data, len) && datstored(dat, page, at, text, &marks) == 0)
                show(files, out, {std::nullopt, pos, nullptr, text, kanji}, marks);
            // The next entry begins after the empty line that ends this one.
            at = nextentry(data, len, datentryend(dat, at) + 1);
        }
    }
    if (progress) progress("pages", count, count);
    return 0;
}

// A text without a search index: its pages as -p prints them, one after
// the other with the empty line between them, as one entry under the
// text's title; the links of every page follow it.
int wholetext(termfiles &files, int menu, resultwriter &out) {
    datreader &dat = files.owner().readers.dat;
    const uint32_t count = datgetcount(dat);
    std::string all;
    for (uint32_t page = 1; page - 1 < count; page++) {
        if (datpage(dat, page) != 0) {
            out.failf("DAT: \"%lu.0\"が見つかりません\n", static_cast<unsigned long>(page));
            return -1;
        }
        if (page > 1) all += '\n';
        all += datpagetext(dat);
    }
    out.entry({menutab[menu].title, {1, 0}, all.c_str()});
    for (uint32_t page = 1; page - 1 < count; page++) {
        if (datpage(dat, page) != 0) break;
        showlinks(files, page, 0, datpagetext(dat), out);
    }
    return 0;
}

// The records a list file holds, from its size (for the progress line).
uint64_t records(const path_t &path) {
    rofile f;
    const int64_t size = f.open(pathptr(path)) ? f.size() : -1;
    return size > lstrecsize ? static_cast<uint64_t>(size) / lstrecsize - 1 : 0;
}

} // namespace

int exporttext(session &s, const request &rq, resultwriter &out, progressfn progress) {
    const routeto route(s, out);
    const char *title = nullptr;
    const path_t *list = locateheads(s.where(), rq.menu, rq.index, title, s.paths);
    locatetext(s.where(), rq.menu, s.paths);
    termfiles files(s);
    if (files.dat(pathptr(s.paths.dat)) != 0) return -1;
    if (!list) return wholetext(files, rq.menu, out);

    if (files.lst(pathptr(*list)) != 0) return -1;
    seenset seen;
    const bool kanji = rq.menu == menukanji;
    listpass(files, out, progress, records(*list), seen, kanji);
    // A list of part of the dictionary stands for itself; the whole
    // dictionary's list and the kanji dictionary's are completed by the text.
    if (rq.menu == menumain && rq.index != idxwhole) return 0;
    return textpass(files, out, progress, seen, kanji);
}
