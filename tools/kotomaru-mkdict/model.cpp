// Multimedia kinds and index ids of the dictionary model.
#include "model.h"

#include <cstring>

#include "driver/catalogue.h"

namespace {

const mediumdesc media[] = {
    {medium::fig, "fig", 0xDA, 1, "fractal", "fif", 20001, "9.0"},
    {medium::use, "use", 0xDA, 4, "use", "fif", 20003, "9.0"},
    {medium::movie, "movie", 0xDB, 2, "movie", "mov", 20001, "9.1"},
    {medium::sound, "sound", 0xDC, 2, "movie", "mov", 20001, "9.2"},
    {medium::stroke, "stroke", 0xDD, 3, "knj", "mov", 20001, "9.3"},
    {medium::colour, "colour", 0xDF, 1, "fractal", "fif", 20001, "9.4"},
};

} // namespace

const mediumdesc &mediuminfo(medium m) {
    for (const mediumdesc &d : media)
        if (d.kind == m) return d;
    return media[0];
}

bool mediumof(const std::string &tag, medium *m) {
    for (const mediumdesc &d : media) {
        if (tag == d.tag) {
            *m = d.kind;
            return true;
        }
    }
    if (tag == "color") {
        *m = medium::colour;
        return true;
    }
    return false;
}

int rowofid(const std::string &id) {
    for (int r = 0; r < idxcount; r++)
        if (id == idxtab[r].id) return r;
    return -1;
}

bool rowtakesreadings(int row) {
    const char *id = idxtab[row].id;
    return std::strcmp(id, "7") != 0 && std::strcmp(id, "8") != 0;
}
