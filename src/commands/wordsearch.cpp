// Word search: one command-line term looked up by exact, prefix or suffix
// match, its entries shown in full, or only its keys (-x) or headwords (-l).
// A term that names a written form (a kanji, say) is looked up in the
// spelling index, where the whole dictionary has one.
#include "commands/wordsearch.h"

#include <optional>
#include <set>
#include <string>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "commands/termfiles.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/spelling.h"
#include "text/searchkey.h"

namespace {

// Shows element n of a list; false when its LST record cannot be read (the
// caller reports that, since what follows differs by match kind).
bool showone(uint32_t n, resultwriter &out) {
    lstrec rec;
    if (lstread(n, rec) != 0) return false;
    textpos pos = lstpos(rec);
    if (settings.listonly) {
        out.headline(lstheadword(rec), static_cast<long>(pos.page), static_cast<long>(pos.offset),
                     false);
        return true;
    }
    if (dattext(pos.page, pos.offset, entrybuf) != 0) {
        std::string head(lstheadword(rec));
        out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
        return true;
    }
    out.entry({lstheadword(rec), pos, entrybuf.c_str()});
    showlinks(pos.page, pos.offset, entrybuf.c_str(), out);
    return true;
}

void lstmissing(const std::string &key, resultwriter &out) {
    out.failf("LST: \"%s\"が見つかりません\n", key.c_str());
}

// A spelling-index key holds the first bytes of a form that may be longer:
// under a term as long as the key field, the elements filed under a key are
// those whose forms match the whole term (for a prefix, begin with it). An
// element that cannot be checked (its record or text unreadable) is kept,
// so that the search shows it with its failure as it shows any other.
class wholecheck {
  public:
    // datopen: the text is open already.
    wholecheck(std::string term, bool prefix, termfiles &files, bool datopen)
        : term_(std::move(term)), prefix_(prefix), files_(files), dat_(datopen ? 1 : 0) {}
    bool keep(uint32_t n) {
        lstrec rec;
        if (lstread(n, rec) != 0) return true;
        const std::string_view head = lstheadword(rec);
        if (!spellcut(head)) return spellmatch(head, term_, prefix_);
        // The text is opened only for a headword that was cut.
        if (dat_ == 0) dat_ = files_.dat(pathptr(datpath)) == 0 ? 1 : -1;
        const textpos pos = lstpos(rec);
        if (dat_ < 0 || dattext(pos.page, pos.offset, text_) != 0) return true;
        return spellmatch(text_, term_, prefix_);
    }
    // The elements of list that are kept.
    numlist kept(const numlist &list) {
        numlist out;
        for (uint32_t n : list)
            if (keep(n)) out.push_back(n);
        return out;
    }

  private:
    std::string term_;
    bool prefix_;
    termfiles &files_;
    int dat_; // the text: 0 not opened yet, 1 open, -1 cannot be opened
    std::string text_;
};

} // namespace

int wordsearch(const char *term, resultwriter &out) {
    int kind = matchexact;
    const char *k = searchkey(term, kind);
    if (!k) return termrefused;
    const std::string key = k;

    // A written form, where the whole dictionary has a spelling index (its
    // path is found for that row alone); its list is that row's. Suffixes
    // are readings: the spelling index has no reversed keys.
    const bool spell = kind != matchsuffix && spellidxpath && keywritten();
    const std::string whole = spell ? keyfull() : "";
    const char *ipath = pathptr(spell ? spellidxpath : idxpath);
    const char *lpath = pathptr(lstpath);
    if (kind == matchsuffix) {
        if (!revidxpath || !revlstpath) {
            out.failf("%s: 後方一致検索インデックスがありません\n", progname);
            return -1;
        }
        ipath = revidxpath->c_str();
        lpath = revlstpath->c_str();
    }

    // Whatever was opened is closed when the search ends, however it ends
    // (or kept open for the next term).
    termfiles files;
    if (files.idx(ipath) != 0) return -1;
    const idxheader *ih = idxgethdr();
    const bool check = spell && ih && whole.size() >= (ih->keysize & 0xFFFFu);
    const bool wantlst = !settings.idxonly || check;
    const bool wantdat = !settings.idxonly && !settings.listonly;
    if (wantlst && files.lst(lpath) != 0) return -1;
    if (wantdat && files.dat(pathptr(datpath)) != 0) return -1;
    std::optional<wholecheck> checker;
    if (check) checker.emplace(whole, kind == matchprefix, files, wantdat);

    const resultmode mode = settings.idxonly    ? resultmode::keys
                            : settings.listonly ? resultmode::heads
                                                : resultmode::entries;
    resultheading h;
    h.mode = mode;
    h.data = menutab[settings.datno].title;
    h.index = spell ? spelltab.title : idxtab[settings.idxno].title;
    h.spelling = spell;
    h.match = kind;
    h.key = key.c_str();
    out.heading(h);
    if (settings.verbose) {
        if (mode == resultmode::keys)
            out.columns(resultcols::keys);
        else if (mode == resultmode::heads)
            out.columns(resultcols::heads);
    }

    uint32_t total = 0;
    numlist list;
    // A record filed under two keys of one prefix (two forms of one
    // headword) is shown once.
    std::set<uint32_t> shown;
    auto firsttime = [&](uint32_t n) { return !spell || shown.insert(n).second; };
    if (kind == matchexact) {
        if (idxfind(key.c_str(), list) == 0) {
            if (checker) list = checker->kept(list);
            if (list.empty()) {
                // every element was another form's
            } else if (settings.idxonly) {
                out.keyline(key.c_str(), static_cast<long>(list.size()));
                total += 1;
            } else {
                // An unreadable record ends this list: the rest of it is skipped.
                for (uint32_t n : list) {
                    if (out.enough()) break;
                    if (!showone(n, out)) {
                        lstmissing(key, out);
                        break;
                    }
                }
                total += static_cast<uint32_t>(list.size());
            }
        }
    } else {
        const char *found = nullptr;
        for (int next = 0; idxprefix(key.c_str(), next, found, list) == 0; next = 1) {
            // The check reads records, never index pages, so the enumeration
            // goes on where it was.
            if (checker) {
                list = checker->kept(list);
                if (list.empty()) continue;
            }
            if (settings.idxonly) {
                out.keyline(found, static_cast<long>(list.size()));
                total += 1;
                continue;
            }
            for (uint32_t n : list) {
                if (!firsttime(n)) continue;
                if (!out.enough() && !showone(n, out)) lstmissing(key, out);
                total += 1;
            }
        }
    }

    out.closing(total, (settings.idxonly || settings.listonly) && total > 0);
    return 0;
}
