// The dispatch of one search term by menu and form.
#include "commands/terms.h"

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/kanjisearch.h"
#include "commands/showpos.h"
#include "commands/wordsearch.h"

namespace {
// Unlike the library's isdigit, this is defined for negative char values, such as the bytes of
// UTF-8 text.
bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

bool termsetup() {
    if (settings.datno == menumain)
        locatewords();
    else if (settings.datno == menukanji)
        locatekanji();
    else
        return false;
    return true;
}

int searchterm(const char *term, resultwriter &out) {
    // The first byte alone decides: "12.5" and "3abc" both go to showpos, while an empty term
    // counts as no digit.
    const bool pos = isdigitc(term[0]);
    const bool words = settings.datno == menumain;
    out.termbegin(term, pos ? resultterm::position : words ? resultterm::word : resultterm::kanji);
    // Any menu but the main one falls to kanjisearch, so termsetup must have accepted the menu
    // first.
    const int rc = pos     ? showpos(term, out)
                   : words ? wordsearch(term, out)
                           : kanjisearch(term, out);
    if (rc == termrefused) out.refused();
    out.termend();
    return rc;
}
