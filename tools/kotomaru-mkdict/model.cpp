// Multimedia kinds and index ids of the dictionary model.
#include "model.h"

#include <cstring>

#include "base/catalogue.h"

namespace {

// Ties each multimedia kind to its source tag, its link kind and the index that lists it, and
// answers the model's questions about index rows. Both lookups by medium scan this one table, so a
// new kind needs a row here.
const mediumdesc media[] = {
    {medium::fig, "fig", &linkkinds[linkfig], "9.0"},
    {medium::use, "use", &linkkinds[linkuse], "9.0"},
    {medium::movie, "movie", &linkkinds[linkmovie], "9.1"},
    {medium::sound, "sound", &linkkinds[linksound], "9.2"},
    {medium::stroke, "stroke", &linkkinds[linkstroke], "9.3"},
    {medium::colour, "colour", &linkkinds[linkcolour], "9.4"},
};

} // namespace

const mediumdesc &mediuminfo(medium m) {
    for (const mediumdesc &d : media)
        if (d.kind == m) return d;
    // A kind without a row gets the fig description, so the returned reference is valid in every
    // case.
    return media[0];
}

bool mediumof(const std::string &tag, medium *m) {
    for (const mediumdesc &d : media) {
        if (tag == d.tag) {
            *m = d.kind;
            return true;
        }
    }
    // A second spelling, accepted on input only; the table keeps "colour".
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
