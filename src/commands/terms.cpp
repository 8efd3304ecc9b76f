// The dispatch of one search term by menu and form.
#include "commands/terms.h"

#include "base/catalogue.h"
#include "commands/deinflected.h"
#include "commands/kanjisearch.h"
#include "commands/scan.h"
#include "commands/showpos.h"
#include "commands/textsearch.h"
#include "commands/wordsearch.h"

namespace {
// Unlike the library's isdigit, this is defined for negative char values, such as the bytes of
// UTF-8 text.
bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool termsetup(session &s, const request &rq) {
    if (rq.menu == menumain)
        locatewords(s.where(), rq.menu, rq.index, s.paths);
    else if (rq.menu == menukanji)
        locatekanji(s.where(), s.paths);
    else
        return false;
    return true;
}

int searchterm(const char *term, session &s, const request &rq, resultwriter &out) {
    const routeto route(s, out);
    const bool words = rq.menu == menumain;
    // A full-text query and a text to scan are texts, whatever they begin
    // with.
    const resultterm kind = rq.text             ? resultterm::text
                            : words && rq.scan  ? resultterm::scan
                            : isdigitc(term[0]) ? resultterm::position
                            : words             ? resultterm::word
                                                : resultterm::kanji;
    out.termbegin(term, kind);
    int rc = 0;
    switch (kind) {
    case resultterm::text:
        // A query the index cannot take has said so itself.
        rc = textsearch(term, s, rq, out);
        out.termend();
        return rc;
    case resultterm::scan:
        rc = scantext(term, s, rq, out);
        break;
    case resultterm::position:
        rc = showpos(term, s, rq, out);
        break;
    case resultterm::word:
        rc = rq.deinflect ? deinflectsearch(term, s, rq, out) : wordsearch(term, s, rq, out);
        break;
    case resultterm::kanji:
        rc = kanjisearch(term, s, rq, out);
        break;
    }
    if (rc == termrefused) out.refused();
    out.termend();
    return rc;
}
