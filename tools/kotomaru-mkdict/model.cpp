// Multimedia kinds and index ids of the dictionary model.
#include "model.h"

#include <cstring>

#include "base/byteorder.h"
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

// ---------------------------------------------------------------- packed entries
//
// FIELD      CONTENT
// text       the entry's text (a string: 4-byte length, least significant
//            byte first, then the bytes)
// line       the source line of the entry, 4 bytes
// links      their count, 4 bytes; each: at (4), kind (1), name, file
// headline   a string; readings, readkeys, rows: a count and strings;
// keys       a count and string pairs

namespace {

void put32(std::string &out, uint32_t v) {
    unsigned char b[4];
    put32le(b, v);
    out.append(reinterpret_cast<const char *>(b), 4);
}
void putstr(std::string &out, std::string_view s) {
    put32(out, uint32_t(s.size()));
    out += s;
}
void putstrs(std::string &out, const std::vector<std::string> &v) {
    put32(out, uint32_t(v.size()));
    for (const std::string &s : v)
        putstr(out, s);
}

// A cursor over packed bytes whose failure is kept: one check at the end.
struct unpacker {
    std::string_view in;
    bool bad = false;
    uint32_t u32() {
        if (in.size() < 4) return bad = true, 0;
        const uint32_t v = get32le(in.data());
        in.remove_prefix(4);
        return v;
    }
    std::string str() {
        const uint32_t n = u32();
        if (n > in.size()) return bad = true, std::string();
        std::string s(in.substr(0, n));
        in.remove_prefix(n);
        return s;
    }
    void strs(std::vector<std::string> &v) {
        const uint32_t n = u32();
        for (uint32_t i = 0; i < n && !bad; i++)
            v.push_back(str());
    }
};

} // namespace

std::string packentry(const mainentry &e) {
    std::string out;
    putstr(out, e.body.text);
    put32(out, uint32_t(e.body.where.line));
    put32(out, uint32_t(e.body.links.size()));
    for (const linkref &l : e.body.links) {
        put32(out, l.at);
        out += char(l.kind);
        putstr(out, l.name);
        putstr(out, l.file);
    }
    putstr(out, e.headline);
    putstrs(out, e.readings);
    putstrs(out, e.readkeys);
    putstrs(out, e.rows);
    put32(out, uint32_t(e.keys.size()));
    for (const auto &[row, key] : e.keys) {
        putstr(out, row);
        putstr(out, key);
    }
    return out;
}

bool unpackentry(std::string_view bytes, mainentry &e) {
    unpacker u{bytes};
    e = mainentry{};
    e.body.text = u.str();
    e.body.where.line = long(u.u32());
    const uint32_t nlinks = u.u32();
    for (uint32_t i = 0; i < nlinks && !u.bad; i++) {
        linkref l;
        l.at = u.u32();
        if (u.in.empty()) return false;
        l.kind = static_cast<medium>(u.in[0]);
        u.in.remove_prefix(1);
        l.name = u.str();
        l.file = u.str();
        e.body.links.push_back(std::move(l));
    }
    e.headline = u.str();
    u.strs(e.readings);
    u.strs(e.readkeys);
    u.strs(e.rows);
    const uint32_t nkeys = u.u32();
    for (uint32_t i = 0; i < nkeys && !u.bad; i++) {
        std::string row = u.str();
        e.keys.emplace_back(std::move(row), u.str());
    }
    return !u.bad && u.in.empty();
}
