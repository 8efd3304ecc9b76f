// Position display: the entry at a page.offset term, as the headword
// listings print positions; and the full-text print of a menu row's text (-p).
#include "commands/showpos.h"

#include <cstdlib>

#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/links.h"
#include "files/dat.h"
#include "files/reader.h"
#include "text/fail.h"
#include "text/output.h"
#include "text/utf8.h"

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

int showpos(const char *term) {
    if (settings.idxonly || settings.listonly) return -1;
    long page = 0, offset = 0;
    if (!term || !readpos(term, page, offset)) {
        putfailf("%s: ページ.オフセット指定が正しくありません\n", progname);
        return -1;
    }
    if (datopen(pathptr(datpath)) != 0) return -1;
    closeguard cd(datclose);
    if (settings.verbose)
        putmsgf("《データ=%s, 処理=ページ表示, 位置=%s》\n\n", menutab[settings.datno].title,
                dispname(term).c_str());
    // The numbers are taken as 32-bit unsigned, so a negative offset never
    // lies inside a page.
    const auto p = static_cast<uint32_t>(page);
    const auto o = static_cast<uint32_t>(offset);
    if (dattext(p, o, entrybuf) != 0) {
        putfailf("DAT: \"%s\"が見つかりません\n", dispname(term).c_str());
        return -1;
    }
    closeguard ci(infdone);
    puttext(entrybuf.c_str());
    kputc('\n');
    showlinks(p, o, entrybuf.c_str());
    return 0;
}

int showall() {
    const menurow &row = menutab[settings.datno];
    locatetext();
    if (datopen(pathptr(datpath)) != 0) return -1;
    closeguard cd(datclose), ci(infdone);
    if (settings.verbose) putmsgf("《データ=%s, 処理=本文データ表示》\n\n", row.title);
    const uint32_t count = datgetcount();
    for (uint32_t page = 1; page - 1 < count; page++) {
        if (datpage(page) != 0) {
            // Said rather than passed over, so a short print is not taken
            // for the whole text: the position names the page's start.
            putfailf("DAT: \"%lu.0\"が見つかりません\n", static_cast<unsigned long>(page));
            return -1;
        }
        const char *data = datpagetext();
        puttext(data);
        kputc('\n');
        showlinks(page, 0, data);
    }
    return 0;
}
