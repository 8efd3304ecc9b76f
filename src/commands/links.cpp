// Multimedia links: after an entry is shown, each link mark in its text
// (0xF7 0xDA..0xDF) is resolved through the INF link table of its page and a
// DHLINK table to a file below multim/, and each file found is handed to the
// result writer (the printed form: one reference line per file).
#include "commands/links.h"

#include <cstring>
#include <string>

#include "base/catalogue.h"
#include "files/dhlink.h"
#include "files/inf.h"

namespace {

enum class markresult { shown, skipped, stop };

// Resolves the mark 0xF7 t at pos of the DAT page; stop means the scan ends
// (the INF file has been closed where that is due).
markresult showmark(termfiles &files, uint32_t page, uint32_t pos, unsigned t, resultwriter &out) {
    if (!linkkindof(t, 0)) return markresult::skipped;
    session &s = files.owner();
    infreader &inf = s.readers.inf;
    if (files.open(filekind::inf, pathptr(s.paths.inf)) != 0) return markresult::stop;
    if (infpage(inf, page) != 0) {
        infclose(inf);
        return markresult::stop;
    }
    inflink rec;
    if (inffindlink(inf, pos, rec) != 0) return markresult::skipped;
    const linkkind *kind = linkkindof(t, rec.type);

    const searchdirs where = s.where();
    path_t table = findlinktable(where, kind->table);
    if (!table || files.open(filekind::link, table->c_str()) != 0) {
        infclose(inf);
        return markresult::stop;
    }
    unsigned char name[linkrecsize];
    markresult r = markresult::skipped;
    if (linkread(s.readers.link, rec.target, name) == 0) {
        // The base name is up to 8 bytes; one of exactly 8 has no NUL.
        const char *base = reinterpret_cast<const char *>(name);
        std::string file(base, strnlen(base, linknamelen));
        file += '.';
        file += kind->ext;
        if (path_t media = findfile(where.dirs, kind->dir, file.c_str(), where.msgs)) {
            out.link(static_cast<int>(t), *media);
            r = markresult::shown;
        }
    }
    return r;
}

// The next link mark of p[from, n) that starts a character, or n. from is
// the start of a character. Candidates are found with memchr; a byte below
// 0x81 always ends a character (as itself or as a second byte), so a
// candidate starts one when an even number of bytes from 0x81 up lie between
// it and the last such byte (or from).
size_t nextmark(const unsigned char *p, size_t from, size_t n) {
    while (from < n) {
        const void *hit = std::memchr(p + from, linkmarklead, n - from);
        if (!hit) return n;
        const size_t at = static_cast<size_t>(static_cast<const unsigned char *>(hit) - p);
        size_t run = at;
        while (run > from && p[run - 1] >= 0x81)
            run--;
        if ((at - run) % 2 != 0) {
            from = at + 1; // a second byte: the next character starts after it
            continue;
        }
        if (at + 1 < n && p[at + 1] >= linkmarkfirst && p[at + 1] <= linkmarklast) return at;
        from = at + 2;
    }
    return n;
}

} // namespace

int showlinks(termfiles &files, uint32_t page, uint32_t offset, const char *text,
              resultwriter &out) {
    if (!files.owner().paths.inf || !text) return -1;
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const size_t n = std::strlen(text);
    int lines = 0;
    for (size_t i = nextmark(p, 0, n); i < n; i = nextmark(p, i + 2, n)) {
        const uint32_t pos = offset + static_cast<uint32_t>(i);
        markresult r = showmark(files, page, pos, p[i + 1], out);
        if (r == markresult::stop) return -1;
        if (r == markresult::shown) lines++;
    }
    out.linksdone(lines);
    return 0;
}
