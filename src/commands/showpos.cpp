// Position display: the entry at a page.offset term, as the headword
// listings print positions; and the full-text print of a menu row's text (-p).
#include "commands/showpos.h"

#include <cstdlib>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "files/dat.h"
#include "text/codes.h"

namespace {

// Reads "%ld.%ld" at the start of term (what follows the second number is
// ignored); false unless both numbers are there. Out-of-range numbers
// saturate rather than overflow.
bool readpos(const char *term, long &page, long &offset) {
    char *end = nullptr;
    page = std::strtol(term, &end, 10);
    if (end == term || *end != '.') return false;
    const char *rest = end + 1;
    offset = std::strtol(rest, &end, 10);
    return end != rest;
}

} // namespace

int showpos(const char *term, session &s, const request &rq, resultwriter &out) {
    if (rq.mode != resultmode::entries) return -1;
    long page = 0, offset = 0;
    if (!term || !readpos(term, page, offset)) {
        out.failf("%s: ページ.オフセット指定が正しくありません\n", progname);
        return -1;
    }
    termfiles files(s);
    if (files.dat(pathptr(s.paths.dat)) != 0) return -1;
    const std::string shown = dispname(term);
    resultheading h;
    h.op = resultop::position;
    h.data = menutab[rq.menu].title;
    h.key = shown.c_str();
    out.heading(h);
    // The numbers are taken as 32-bit unsigned, so a negative offset never
    // lies inside a page.
    const auto p = static_cast<uint32_t>(page);
    const auto o = static_cast<uint32_t>(offset);
    if (dattext(s.readers.dat, p, o, s.entry) != 0) {
        out.failf("DAT: \"%s\"が見つかりません\n", shown.c_str());
        return -1;
    }
    out.entry({std::nullopt, {p, o}, s.entry.c_str(), {}, rq.menu == menukanji});
    showlinks(files, p, o, s.entry.c_str(), out);
    return 0;
}

int showall(session &s, const request &rq, resultwriter &out) {
    const menurow &row = menutab[rq.menu];
    const routeto route(s, out);
    locatetext(s.where(), rq.menu, s.paths);
    termfiles files(s);
    if (files.dat(pathptr(s.paths.dat)) != 0) return -1;
    resultheading h;
    h.op = resultop::fulltext;
    h.data = row.title;
    out.heading(h);
    const uint32_t count = datgetcount(s.readers.dat);
    for (uint32_t page = 1; page - 1 < count; page++) {
        if (datpage(s.readers.dat, page) != 0) {
            // Said rather than passed over, so a short print is not taken
            // for the whole text: the position names the page's start.
            out.failf("DAT: \"%lu.0\"が見つかりません\n", static_cast<unsigned long>(page));
            return -1;
        }
        const char *data = datpagetext(s.readers.dat);
        out.entry({std::nullopt, {page, 0}, data, {}, rq.menu == menukanji});
        showlinks(files, page, 0, data, out);
    }
    return 0;
}
