// DAT writer: the page count and directory, then the pages' data in order,
// the layout dat.cpp reads. Pages are written as given, even ones longer
// than the reader accepts, so that fixtures can hold them.
#include "files/datwrite.h"

#include <cstring>

#include "base/byteorder.h"
#include "files/datformat.h"

std::string datbuild(const std::vector<std::string> &pages) {
    const auto n = static_cast<uint32_t>(pages.size());
    size_t size = dathdrlen + datdirlen * pages.size();
    for (const std::string &p : pages)
        size += p.size();
    std::string out(size, '\0');
    auto *file = reinterpret_cast<unsigned char *>(out.data());
    put32le(file, n);
    size_t at = dathdrlen + datdirlen * pages.size();
    for (uint32_t p = 1; p <= n; p++) {
        const std::string &data = pages[p - 1];
        unsigned char *dir = file + datdirpos(p);
        put32le(dir + datooffset, static_cast<uint32_t>(at));
        put32le(dir + datolength, static_cast<uint32_t>(data.size()));
        std::memcpy(file + at, data.data(), data.size());
        at += data.size();
    }
    return out;
}
