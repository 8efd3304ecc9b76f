// DAT writer: the page count and directory, then the pages' data in order,
// the layout dat.cpp reads. Pages are written as given, even ones longer
// than the reader accepts, so that fixtures can hold them.
#include "files/datwrite.h"

#include "base/byteorder.h"
#include "files/datformat.h"

std::string dathead(const std::vector<uint32_t> &lengths) {
    const auto n = static_cast<uint32_t>(lengths.size());
    std::string out(dathdrlen + datdirlen * lengths.size(), '\0');
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    put32le(file, n);
    size_t at = out.size();
    for (uint32_t p = 1; p <= n; p++) {
        unsigned char *dir = file + datdirpos(p);
        put32le(dir + datooffset, static_cast<uint32_t>(at));
        put32le(dir + datolength, lengths[p - 1]);
        at += lengths[p - 1];
    }
    return out;
}

std::string datbuild(const std::vector<std::string> &pages) {
    std::vector<uint32_t> lengths;
    lengths.reserve(pages.size());
    for (const std::string &p : pages)
        lengths.push_back(static_cast<uint32_t>(p.size()));
    std::string out = dathead(lengths);
    for (const std::string &p : pages)
        out += p;
    return out;
}
