// Word search: one command-line term looked up by exact, prefix or suffix
// match, its entries shown in full, or only its keys (-x) or headwords (-l).
// A term that names a written form (a kanji, say) is looked up in the
// spelling index, where the whole dictionary has one; a term with wildcards
// inside it is a pattern (commands/patsearch.h).
#include "commands/wordsearch.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "commands/patsearch.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/spelling.h"
#include "text/kana.h"
#include "text/searchkey.h"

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

namespace {

// Shows element n of a list; false when its LST record cannot be read (the
// caller reports that, since what follows differs by match kind).
bool showone(uint32_t n, termfiles &files, const request &rq, resultwriter &out) {
    session &s = files.owner();
    lstrec rec;
    if (lstread(s.readers.lst, n, rec) != 0) return false;
    textpos pos = lstpos(rec);
    if (rq.mode == resultmode::heads) {
        out.headline(lstheadword(rec), static_cast<long>(pos.page), static_cast<long>(pos.offset),
                     false);
        return true;
    }
    if (dattext(s.readers.dat, pos.page, pos.offset, s.entry) != 0) {
        std::string head(lstheadword(rec));
        out.failf("DAT: \"%s\"が見つかりません\n", head.c_str());
        return true;
    }
    out.entry({lstheadword(rec), pos, s.entry.c_str()});
    showlinks(files, pos.page, pos.offset, s.entry.c_str(), out);
    return true;
}

// The elements filed under one key with the common words first, each group
// in index order. An element whose record or text cannot be read counts as
// not common, and its failure is shown where it comes.
void commonfirst(numlist &list, session &s) {
    if (list.size() < 2) return;
    numlist common, rest;
    for (uint32_t n : list) {
        lstrec rec;
        bool c = false;
        if (lstread(s.readers.lst, n, rec) == 0) {
            const textpos pos = lstpos(rec);
            c = dattext(s.readers.dat, pos.page, pos.offset, s.entry) == 0 && markedcommon(s.entry);
        }
        (c ? common : rest).push_back(n);
    }
    if (common.empty()) return;
    common.insert(common.end(), rest.begin(), rest.end());
    list = std::move(common);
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
    wholecheck(std::string term, bool prefix, session &s, termfiles &files, bool datopen)
        : term_(std::move(term)), prefix_(prefix), s_(s), files_(files), dat_(datopen ? 1 : 0) {}
    bool keep(uint32_t n) {
        lstrec rec;
        if (lstread(s_.readers.lst, n, rec) != 0) return true;
        const std::string_view head = lstheadword(rec);
        if (!spellcut(head)) return spellmatch(head, term_, prefix_);
        // The text is opened only for a headword that was cut.
        if (dat_ == 0) dat_ = files_.dat(pathptr(s_.paths.dat)) == 0 ? 1 : -1;
        const textpos pos = lstpos(rec);
        if (dat_ < 0 || dattext(s_.readers.dat, pos.page, pos.offset, text_) != 0) return true;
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
    session &s_;
    termfiles &files_;
    int dat_; // the text: 0 not opened yet, 1 open, -1 cannot be opened
    std::string text_;
};

} // namespace

int wordsearch(const char *term, session &s, const request &rq, resultwriter &out) {
    if (patternterm(term, rq.code)) return patsearch(term, s, rq, out, {showone, lstmissing});
    int kind = matchexact;
    const char *k = searchkey(s.key, term, kind, rq.code, out);
    if (!k) return termrefused;
    const located &at = s.paths;

    // A written form, where the whole dictionary has a spelling index (its
    // path is found for that row alone); its list is that row's. Suffixes
    // are readings: the spelling index has no reversed keys.
    const bool spell = kind != matchsuffix && at.spellidx && s.key.written;
    // The reading keys of the whole dictionary's indexes are hiragana (a
    // reading in katakana is filed so): a term in katakana is looked up so.
    const std::string key = !spell && rq.index == idxwhole ? tohira(k) : std::string(k);
    const std::string whole = spell ? s.key.kana : "";
    const char *ipath = pathptr(spell ? at.spellidx : at.idx);
    const char *lpath = pathptr(at.lst);
    if (kind == matchsuffix) {
        if (!at.revidx || !at.revlst) {
            out.failf("%s: 後方一致検索インデックスがありません\n", progname);
            return -1;
        }
        ipath = at.revidx->c_str();
        lpath = at.revlst->c_str();
    }

    // Whatever was opened is closed when the search ends, however it ends
    // (or kept open for the next term).
    termfiles files(s);
    if (files.idx(ipath, lpath) != 0) return -1;
    const idxheader *ih = idxgethdr(s.readers.idx);
    const bool keys = rq.mode == resultmode::keys, heads = rq.mode == resultmode::heads;
    const bool check = spell && ih && whole.size() >= (ih->keysize & 0xFFFFu);
    const bool wantlst = !keys || check;
    // The common words are known by their texts, also where only headwords
    // are shown.
    const bool reorder = rq.commonfirst && !keys;
    const bool wantdat = (!keys && !heads) || reorder;
    if (wantlst && files.lst(lpath) != 0) return -1;
    if (wantdat && files.dat(pathptr(at.dat)) != 0) return -1;
    std::optional<wholecheck> checker;
    if (check) checker.emplace(whole, kind == matchprefix, s, files, wantdat);

    wordheading(rq, spell, kind, key.c_str(), out);

    uint32_t total = 0;
    numlist list;
    // A record filed under two keys of one prefix (two forms of one
    // headword) is shown once.
    std::set<uint32_t> shown;
    auto firsttime = [&](uint32_t n) { return !spell || shown.insert(n).second; };
    if (kind == matchexact) {
        if (idxfind(s.readers.idx, key.c_str(), list) == 0) {
            if (checker) list = checker->kept(list);
            if (reorder) commonfirst(list, s);
            if (list.empty()) {
                // every element was another form's
            } else if (keys) {
                out.keyline(key.c_str(), static_cast<long>(list.size()));
                total += 1;
            } else {
                // An unreadable record ends this list: the rest of it is skipped.
                for (uint32_t n : list) {
                    if (out.enough()) break;
                    if (!showone(n, files, rq, out)) {
                        lstmissing(key, out);
                        break;
                    }
                }
                total += static_cast<uint32_t>(list.size());
            }
        }
    } else {
        const char *found = nullptr;
        for (int next = 0; idxprefix(s.readers.idx, key.c_str(), next, found, list) == 0;
             next = 1) {
            // The check reads records, never index pages, so the enumeration
            // goes on where it was.
            if (checker) {
                list = checker->kept(list);
                if (list.empty()) continue;
            }
            if (keys) {
                out.keyline(found, static_cast<long>(list.size()));
                total += 1;
                continue;
            }
            // Only what is shown is put in order; the rest is counted.
            if (reorder && !out.enough()) commonfirst(list, s);
            for (uint32_t n : list) {
                if (!firsttime(n)) continue;
                if (!out.enough() && !showone(n, files, rq, out)) lstmissing(key, out);
                total += 1;
            }
        }
    }

    out.closing(total, (keys || heads) && total > 0);
    return 0;
}
