// The dispatch of one search term by menu and form.
#include "commands/terms.h"

#include "base/catalogue.h"
#include "commands/kanjisearch.h"
#include "commands/showpos.h"
#include "commands/textsearch.h"
#include "commands/wordsearch.h"

namespace {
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
    if (rq.text) {
        out.termbegin(term, resultterm::text);
        const int rc = textsearch(term, s, rq, out);
        out.termend();
        return rc;
    }
    const bool pos = isdigitc(term[0]);
    const bool words = rq.menu == menumain;
    out.termbegin(term, pos ? resultterm::position : words ? resultterm::word : resultterm::kanji);
    const int rc = pos     ? showpos(term, s, rq, out)
                   : words ? wordsearch(term, s, rq, out)
                           : kanjisearch(term, s, rq, out);
    if (rc == termrefused) out.refused();
    out.termend();
    return rc;
}
