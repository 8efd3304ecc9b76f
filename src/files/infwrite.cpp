// INF writer: the page count and directory, then for each page its 48-byte
// header (absolute table addresses) followed by the attribute, link,
// headword-information and headword-data tables, the layout inf.cpp reads.
// An empty table is written with address 0 and size 0.
#include "files/infwrite.h"

#include <algorithm>
#include <cstring>

#include "base/byteorder.h"
#include "files/infformat.h"

namespace {

// A label field: 4 characters, cut or padded with blanks.
void putlabel(unsigned char *p, const std::string &s) {
    std::memset(p, ' ', inflabellen);
    std::memcpy(p, s.data(), std::min<size_t>(s.size(), inflabellen));
}

} // namespace

// Page data of one page whose first byte will stand at file offset base.
std::string infpage(const infpagedesc &d, size_t base) {
    const size_t nrecs[] = {d.attrs.size(), d.links.size(), d.heads.size(), d.headdata.size()};
    const inftable *tabs[] = {&infattrtab, &inflinktab, &infheadtab, &infhdatatab};
    size_t at[4];
    size_t size = infphlen;
    for (int t = 0; t < 4; t++) {
        at[t] = size;
        size += nrecs[t] * tabs[t]->recsize;
    }
    std::string out(size, '\0');
    auto *page = reinterpret_cast<unsigned char *>(out.data());
    for (int t = 0; t < 4; t++) {
        if (nrecs[t] == 0) continue;
        put32le(page + tabs[t]->addrat, static_cast<uint32_t>(base + at[t]));
        put32le(page + tabs[t]->sizeat, static_cast<uint32_t>(nrecs[t] * tabs[t]->recsize));
    }
    unsigned char *r = page + at[0];
    for (const infattrrec &a : d.attrs) {
        put32le(r + infattrpos, a.pos);
        put32le(r + infattrlen, a.len);
        put32le(r + infattrcode, a.code);
        r += infattrtab.recsize;
    }
    r = page + at[1];
    for (const inflinkrec &l : d.links) {
        put32le(r + inflinkpos, l.pos);
        put32le(r + inflinklen, l.len);
        put32le(r + inflinktype, l.type);
        put32le(r + inflinktarget, l.target);
        putlabel(r + inflinklabel, l.label);
        r += inflinktab.recsize;
    }
    r = page + at[2];
    for (const infheadrec &h : d.heads) {
        putlabel(r + infheadlabel, h.label);
        put32le(r + infheadpos, h.pos);
        put32le(r + infheadlen, h.len);
        r += infheadtab.recsize;
    }
    r = page + at[3];
    for (const std::string &s : d.headdata) {
        // A headword of 256 bytes fills the field without a NUL.
        std::memcpy(r + infhdatatext, s.data(), std::min<size_t>(s.size(), infhdatatextlen));
        r += infhdatatab.recsize;
    }
    return out;
}

void infrebase(std::string &page, size_t base) {
    if (page.size() < infphlen) return;
    auto *p = reinterpret_cast<unsigned char *>(page.data());
    for (const inftable *t : {&infattrtab, &inflinktab, &infheadtab, &infhdatatab})
        if (get32le(p + t->sizeat) != 0)
            put32le(p + t->addrat, static_cast<uint32_t>(get32le(p + t->addrat) + base));
}

std::string infhead(const std::vector<uint32_t> &sizes) {
    std::string out(infhdrlen + infdirlen * sizes.size(), '\0');
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    put32le(file, static_cast<uint32_t>(sizes.size()));
    size_t at = out.size();
    for (size_t p = 0; p < sizes.size(); p++) {
        unsigned char *dir = file + infdirpos(static_cast<uint32_t>(p + 1));
        put32le(dir + infooffset, static_cast<uint32_t>(at));
        put32le(dir + infolength, sizes[p]);
        at += sizes[p];
    }
    return out;
}

std::string infbuild(const std::vector<infpagedesc> &pages) {
    const size_t dirend = infhdrlen + infdirlen * pages.size();
    std::string out(dirend, '\0');
    put32le(out.data(), static_cast<uint32_t>(pages.size()));
    for (size_t p = 0; p < pages.size(); p++) {
        const size_t base = out.size();
        out += infpage(pages[p], base);
        auto *dir =
            reinterpret_cast<unsigned char *>(out.data()) + infdirpos(static_cast<uint32_t>(p + 1));
        put32le(dir + infooffset, static_cast<uint32_t>(base));
        put32le(dir + infolength, static_cast<uint32_t>(out.size() - base));
    }
    return out;
}
