// Full-text search: the term to UTF-8, its query checked, the index asked
// for the entries of the menu's text, each entry read from the text and
// shown with its links. Every way a query can fail is a message of its own,
// never the database's words.
#include "commands/textsearch.h"

#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/settings.h"
#include "text/codes.h"
#include "text/output.h"
#include "text/searchkey.h"
#if KOTOMARU_FTS
#include "commands/links.h"
#include "files/dat.h"
#include "files/fts.h"
#include "files/reader.h"
#endif

#if KOTOMARU_FTS
namespace {

// The message of a query that the index does not answer; false for ftsok.
bool queryfailed(ftsstatus st, const path_t &path, resultwriter &out) {
    switch (st) {
    case ftsok:
        return false;
    case ftsempty:
        out.failf("%s: 全文検索の検索語がありません\n", progname);
        break;
    case ftsonlywild:
        out.failf("%s: 全文検索の検索語がワイルドカード (* ?) だけです\n", progname);
        break;
    case ftssyntax:
        out.failf("%s: 全文検索の検索語の引用符 (\") が閉じていません\n", progname);
        break;
    case ftsnomem:
        readernomemory(&out);
        break;
    default:
        out.failf("%s: 全文インデックスファイル %s が読めません\n", progname,
                  dispname(pathptr(path)).c_str());
        break;
    }
    return true;
}

// The first line of an entry's text, which names it in place of a list
// record's headword.
std::string_view firstline(const std::string &text) {
    return std::string_view(text).substr(0, text.find('\n'));
}

} // namespace
#endif

int textsearch(const char *term, session &s, const request &rq, resultwriter &out) {
#if KOTOMARU_FTS
    std::string typed;
    if (!term || !tosjis(term, rq.code, typed)) {
        out.failf("%s: 検索文字列に誤りがあります\n", progname);
        return -1;
    }
    // The index holds UTF-8; the query's characters are taken as they are.
    std::string query;
    textutf8(query, typed, false);
    const located &at = s.paths;
    std::vector<std::string> terms;
    if (queryfailed(ftsterms(query, terms), at.fts, out)) return -1;

    termfiles files(s);
    if (files.open(filekind::fts, pathptr(at.fts)) != 0) return -1;
    if (files.dat(pathptr(at.dat)) != 0) return -1;
    const bool heads = rq.mode == resultmode::heads;
    const bool kanji = rq.menu == menukanji;

    resultheading h;
    h.mode = heads ? resultmode::heads : resultmode::entries;
    h.data = menutab[rq.menu].title;
    h.index = ftstab.title;
    h.match = matchtext;
    h.key = typed.c_str();
    out.heading(h);
    if (rq.verbose && heads) out.columns(resultcols::heads);

    std::vector<ftshit> hits;
    if (queryfailed(s.readers.fts.query(query, hits, rq.menu), at.fts, out)) return -1;
    uint64_t total = 0;
    for (const ftshit &hit : hits) {
        total++;
        if (out.enough()) continue;
        const textpos pos = hit.pos;
        if (dattext(s.readers.dat, pos.page, pos.offset, s.entry) != 0) {
            out.failf("DAT: \"%lu.%lu\"が見つかりません\n", static_cast<unsigned long>(pos.page),
                      static_cast<unsigned long>(pos.offset));
            continue;
        }
        const std::string_view head = firstline(s.entry);
        if (heads) {
            out.headline(head, static_cast<long>(pos.page), static_cast<long>(pos.offset), kanji);
            continue;
        }
        out.entry({head, pos, s.entry.c_str(), {}, kanji});
        showlinks(files, pos.page, pos.offset, s.entry.c_str(), out);
    }
    out.closing(total, heads && total > 0);
    return 0;
#else
    (void)term;
    (void)s;
    (void)rq;
    out.failf("%s: この版には全文インデックスがありません\n", progname);
    return -1;
#endif
}
