// Multimedia links: after an entry is printed, each link mark in its text
// (0xF7 0xDA..0xDF) is resolved through the INF link table of its page and a
// DHLINK table to a file below multim/, and one reference line is printed
// per file found.
#include "data/links.h"

#include <cstring>
#include <string>

#include "data/dhlink.h"
#include "data/inf.h"
#include "driver/catalogue.h"
#include "driver/settings.h"
#include "text/output.h"
#include "text/utf8.h"

namespace {

// What a mark selects: DHLINK table, directory and file extension.
struct linkkind {
    const char *table;
    const char *dir;
    const char *ext;
};

constexpr uint32_t usetype = 20003; // a figure of the fourth table

// The kind of mark 0xF7 t, or null for 0xF7 0xDE, which names no file.
const linkkind *markkind(unsigned t) {
    static const linkkind figure{"dhlink01.tbl", "multim/fractal", "fif"};
    static const linkkind movie{"dhlink02.tbl", "multim/movie", "mov"};
    static const linkkind stroke{"dhlink03.tbl", "multim/knj", "mov"};
    switch (t) {
    case 0xDA:
    case 0xDF:
        return &figure;
    case 0xDB:
    case 0xDC:
        return &movie;
    case 0xDD:
        return &stroke;
    default:
        return nullptr;
    }
}

enum class markresult { shown, skipped, stop };

// Resolves the mark 0xF7 t at pos of the DAT page; stop means the scan ends
// (the INF file has been closed where that is due).
markresult showmark(uint32_t page, uint32_t pos, unsigned t) {
    const linkkind *kind = markkind(t);
    if (!kind) return markresult::skipped;
    if (!infisopen() && infopen(pathptr(infpath)) != 0) return markresult::stop;
    if (infpage(page) != 0) {
        infclose();
        return markresult::stop;
    }
    inflink rec;
    if (inffindlink(pos, rec) != 0) return markresult::skipped;
    static const linkkind use{"dhlink04.tbl", "multim/use", "fif"};
    if (t == 0xDA && rec.type == usetype) kind = &use;

    path_t table = findfile("data", kind->table);
    if (!table || linkopen(table->c_str()) != 0) {
        infclose();
        return markresult::stop;
    }
    unsigned char name[linkrecsize];
    markresult r = markresult::skipped;
    if (linkread(rec.target, name) == 0) {
        // The base name is up to 8 bytes; one of exactly 8 has no NUL.
        const char *base = reinterpret_cast<const char *>(name);
        std::string file(base, strnlen(base, 8));
        file += '.';
        file += kind->ext;
        if (path_t media = findfile(kind->dir, file.c_str())) {
            putmsgf("%c%c: %s\n", 0xF7, static_cast<int>(t), dispname(media->c_str()).c_str());
            r = markresult::shown;
        }
    }
    linkclose();
    return r;
}

} // namespace

int showlinks(uint32_t page, uint32_t offset, const char *text) {
    if (!infpath || !text) return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    int lines = 0;
    for (size_t i = 0; p[i];) {
        if (p[i] < 0x81) {
            i++;
            continue;
        }
        if (!p[i + 1]) break;
        if (p[i] == 0xF7 && p[i + 1] >= 0xDA && p[i + 1] <= 0xDF) {
            const uint32_t pos = offset + static_cast<uint32_t>(i);
            markresult r = showmark(page, pos, p[i + 1]);
            if (r == markresult::stop) return -1;
            if (r == markresult::shown) lines++;
        }
        i += 2;
    }
    if (lines > 0) kputc('\n');
    return 0;
}

int infdone() {
    if (infpath && infisopen()) infclose();
    return 0;
}
