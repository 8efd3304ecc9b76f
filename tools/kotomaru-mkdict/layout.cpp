// Lays the dictionary out: entries packed into text pages with their
// information pages, link tables numbered in order of first use, list
// records per reading, indexes per catalogue row, the kanji dictionary's
// stroke and radical files, and the suffix-match indexes.
#include "layout.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/catalogue.h"
#include "commands/revidx.h"
#include "files/dat.h"
#include "files/datwrite.h"
#include "files/dhlinkwrite.h"
#include "files/dnformat.h"
#include "files/dnwrite.h"
#include "files/infformat.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"
#include "files/slsformat.h"
#include "files/slswrite.h"
#include "files/spelling.h"
#include "radicals.h"
#include "revkeys.h"
#include "sjis.h"

namespace {

// 【 and the external character F4AE: where a headword's reading ends.
constexpr const char *readingend = "\x81\x79\xF4\xAE";
constexpr size_t headdatamax = 255;
// The stroke counts the kanji search accepts; the stroke index has at
// least these items, so that an absent count is reported as such.
constexpr int strokeitems = dnmaxstrokes, radicalstrokeitems = dnmaxradicalstrokes;

// A file of the dictionary by its subdirectory and name: "data/dh01.dat".
std::string rel(const char *subdir, const char *name) {
    return makepath(nullptr, subdir, name);
}

// The link tables and the media files they name.
struct linkset {
    std::vector<std::string> names[linktables];
    std::map<std::string, uint32_t> number[linktables];
    std::map<std::string, std::string> *media;

    uint32_t add(const linkref &l) {
        const linkkind &k = *mediuminfo(l.kind).link;
        int t = k.table - 1;
        auto [it, fresh] = number[t].emplace(l.name, uint32_t(names[t].size() + 1));
        if (fresh) names[t].push_back(l.name);
        if (!l.file.empty())
            media->emplace(std::string(k.dir) + "/" + l.name + "." + k.ext, l.file);
        return it->second;
    }
};

std::string label4(size_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04zu", n % 10000);
    return buf;
}

// One text file (DAT) with its information file (INF), filled entry by entry.
struct textpages {
    std::vector<std::string> pages;
    std::vector<infpagedesc> infs;
    size_t infbytes = 0;
    bool headdata = true;

    textpos place(const textblock &b, const std::string &head, bool ownpage, linkset &lt) {
        size_t need = b.text.size() + 1;
        size_t infneed = b.links.size() * inflinktab.recsize +
                         (head.empty() ? 0 : infheadtab.recsize) +
                         (head.empty() || !headdata ? 0 : infhdatatab.recsize);
        if (pages.empty() || ownpage || pages.back().size() + need > datmaxpage ||
            infbytes + infneed > infmaxpage) {
            pages.emplace_back();
            infs.emplace_back();
            infbytes = infphlen;
        }
        std::string &page = pages.back();
        infpagedesc &inf = infs.back();
        auto offset = uint32_t(page.size());
        page += b.text;
        page += '\r';
        infbytes += infneed;
        for (const linkref &l : b.links) {
            uint32_t target = lt.add(l);
            inf.links.push_back(
                {offset + l.at, 2, mediuminfo(l.kind).link->type, target, label4(target)});
        }
        if (!head.empty()) {
            size_t eol = b.text.find('\r');
            inf.heads.push_back({label4(inf.heads.size() + 1), offset, uint32_t(eol)});
            if (headdata) inf.headdata.push_back(sjiscut(head, headdatamax));
        }
        return {uint32_t(pages.size()), offset};
    }
};

// A list record: entry and reading (the one its headword shows).
struct recref {
    size_t entry, reading;
    auto operator<=>(const recref &) const = default;
};

// The headword of a list record: the headword line for the first reading;
// for another, that reading in front of the headword line's 【…】 (or of
// the whole line in 【】), so that each record names its own reading.
std::string recordhead(const mainentry &e, size_t j) {
    if (j == 0 || j >= e.readings.size()) return sjiscut(e.headline, maxlisthead);
    const std::string &h = e.headline;
    for (size_t i = 0; i + 1 < h.size(); i += sjislen(static_cast<unsigned char>(h[i])))
        if (h.compare(i, 2, "【") == 0) return sjiscut(e.readings[j] + h.substr(i), maxlisthead);
    return sjiscut(e.readings[j] + "【" + h + "】", maxlisthead);
}

std::string cutkey(const std::string &k, const idxgeom &g) {
    return k.substr(0, g.keysize);
}

bool buildidx(const std::string &path, const std::vector<idxentry> &entries, const idxgeom &g,
              layoutout &out) {
    std::string bytes = idxbuild(entries, g);
    if (bytes.empty()) {
        fatal("the index %s does not fit the index format", path.c_str());
        return false;
    }
    out.files[path] = std::move(bytes);
    return true;
}

// The spelling index of the whole dictionary's list (refs: its records in
// order; pos: each entry's text position), by the program's own rules:
// each record's headword as the list holds it, or the first line of its
// text where that was cut.
bool layspelling(const dictionary &d, const std::vector<recref> &refs,
                 const std::vector<textpos> &pos, const layoutopts &o, layoutout &out) {
    spellkeys keys(o.geom);
    keys.reserve(refs.size());
    for (size_t k = 0; k < refs.size(); k++) {
        const mainentry &e = d.main[refs[k].entry];
        const auto n = static_cast<uint32_t>(k + 1);
        const textpos at = pos[refs[k].entry];
        if (!keys.addhead(recordhead(e, refs[k].reading), n, at)) keys.add(e.body.text, n, at);
    }
    idxmemout m;
    const std::string path = rel(indexdir, spelltab.idxname);
    if (!keys.build(m)) {
        fatal("the index %s does not fit the index format", path.c_str());
        return false;
    }
    out.files[path] = std::move(m.bytes);
    return true;
}

// Keys of one row: (full key, record) in the order gathered.
using rowkeys = std::vector<std::pair<std::string, recref>>;

// The main text and every word-search index.
bool laymain(const dictionary &d, const layoutopts &o, linkset &lt, layoutout &out) {
    textpages tf;
    tf.headdata = o.headdata;
    std::vector<textpos> pos;
    pos.reserve(d.main.size());
    for (size_t i = 0; i < d.main.size(); i++) {
        const mainentry &e = d.main[i];
        pos.push_back(tf.place(e.body, e.headline, false, lt));
        if (i % 4096 == 0) progress("main text", long(i), long(d.main.size()));
        if (interrupted()) return false;
    }
    out.mainpages = long(tf.pages.size());
    out.files[rel(datadir, menutab[menumain].datname)] = datbuild(tf.pages);
    out.files[rel(datadir, menutab[menumain].infname)] = infbuild(tf.infs);

    // Keys per catalogue row.
    std::vector<rowkeys> rows(idxcount);
    for (size_t i = 0; i < d.main.size(); i++) {
        const mainentry &e = d.main[i];
        std::set<int> filed{0};
        for (const std::string &id : e.rows)
            filed.insert(rowofid(id));
        for (const linkref &l : e.body.links) {
            filed.insert(rowofid(mediuminfo(l.kind).row));
            filed.insert(rowofid("9.5"));
        }
        for (int r : filed) {
            if (r < 0 || !rowtakesreadings(r)) continue;
            for (size_t j = 0; j < e.readkeys.size(); j++)
                rows[r].emplace_back(e.readkeys[j], recref{i, j});
        }
        for (const auto &[id, key] : e.keys) {
            int r = rowofid(id);
            if (r >= 0) rows[r].emplace_back(key, recref{i, 0});
        }
    }

    // Lists, shared by the rows that name the same list file.
    std::map<std::string, std::vector<recref>> lists;
    for (int r = 0; r < idxcount; r++)
        for (const auto &kr : rows[r])
            lists[idxtab[r].lstname].push_back(kr.second);
    std::map<std::string, std::map<recref, uint32_t>> recno;
    for (auto &[name, refs] : lists) {
        std::sort(refs.begin(), refs.end());
        refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
        std::vector<lstentry> recs;
        recs.reserve(refs.size());
        auto &numbers = recno[name];
        for (const recref &rr : refs) {
            const textpos &p = pos[rr.entry];
            recs.push_back({recordhead(d.main[rr.entry], rr.reading), -1, p.page, p.offset});
            numbers.emplace(rr, uint32_t(recs.size()));
        }
        out.files[rel(listdir, name.c_str())] = lstbuild(recs);
    }

    if (o.spelling && !layspelling(d, lists[idxtab[idxwhole].lstname], pos, o, out)) return false;

    for (int r = 0; r < idxcount; r++) {
        if (rows[r].empty()) continue;
        const auto &numbers = recno[idxtab[r].lstname];
        // Cut key -> records, each entry once; and the full key first seen.
        std::map<std::string, std::vector<std::pair<uint32_t, size_t>>> keyed;
        std::map<std::string, std::string> fullkey;
        for (const auto &[key, rr] : rows[r]) {
            std::string k = cutkey(key, o.geom);
            if (k.empty()) continue;
            keyed[k].emplace_back(numbers.at(rr), rr.entry);
            fullkey.emplace(k, key);
        }
        std::vector<idxentry> entries;
        entries.reserve(keyed.size());
        for (auto &[k, nums] : keyed) {
            std::sort(nums.begin(), nums.end());
            idxentry ie;
            ie.key = k;
            std::set<size_t> seen;
            for (const auto &[n, entry] : nums)
                if (seen.insert(entry).second) ie.nums.push_back(n);
            entries.push_back(std::move(ie));
        }
        std::string path = rel(indexdir, idxtab[r].idxname);
        if (!buildidx(path, entries, o.geom, out)) return false;

        if (!o.suffix || !idxtab[r].revidxname) continue;
        std::vector<std::string> fullrev;
        fullrev.reserve(entries.size());
        if (r == 0) {
            // As -f reads them: a key that fills its field is taken from the
            // headword or the text of its first record.
            const auto &refs = lists[idxtab[r].lstname];
            for (const idxentry &ie : entries) {
                std::string reading = ie.key;
                if (ie.key.size() >= o.geom.keysize - 1) {
                    const recref &rr = refs[ie.nums[0] - 1];
                    const mainentry &e = d.main[rr.entry];
                    std::string head = recordhead(e, rr.reading);
                    if (findchars(head.c_str(), readingend)) {
                        reading = kanaread(head.c_str());
                    } else {
                        std::string text = e.body.text;
                        std::replace(text.begin(), text.end(), '\r', '\n');
                        reading = kanaread(text.c_str());
                    }
                }
                fullrev.push_back(revchars(reading.c_str()));
            }
        } else {
            for (const idxentry &ie : entries)
                fullrev.push_back(revchars(fullkey[ie.key].c_str()));
        }
        std::string rev = revindex(out.files[path], fullrev);
        if (rev.empty()) {
            fatal("internal error: the suffix index of %s could not be built", path.c_str());
            return false;
        }
        out.files[rel(indexdir, idxtab[r].revidxname)] = std::move(rev);
        std::string revlst = rel(listdir, idxtab[r].revlstname);
        if (!out.files.count(revlst))
            out.files[revlst] = out.files[rel(listdir, idxtab[r].lstname)];
    }
    return true;
}

bool laykanji(const dictionary &d, const layoutopts &o, linkset &lt, layoutout &out) {
    const auto &kj = d.kanji;
    textpages tf;
    tf.headdata = o.headdata;
    std::vector<lstentry> recs;
    for (const kanjientry &k : kj) {
        textpos p = tf.place(k.body, k.headline, true, lt);
        recs.push_back({sjiscut(k.headline, maxlisthead), int32_t(p.page), p.page, 0});
    }
    out.kanjipages = long(tf.pages.size());
    out.files[rel(datadir, menutab[menukanji].datname)] = datbuild(tf.pages);
    out.files[rel(datadir, menutab[menukanji].infname)] = infbuild(tf.infs);

    // Readings: the reading list in page order.
    const kanjirow &kt = kanjitab;
    out.files[rel(listdir, kt.lstname)] = lstbuild(recs);
    std::map<std::string, std::vector<uint32_t>> keyed;
    for (size_t i = 0; i < kj.size(); i++)
        for (const std::string &key : kj[i].readkeys) {
            auto &v = keyed[cutkey(key, o.geom)];
            if (v.empty() || v.back() != i + 1) v.push_back(uint32_t(i + 1));
        }
    std::vector<idxentry> entries;
    for (auto &[k, v] : keyed)
        entries.push_back({k, v});
    if (!buildidx(rel(indexdir, kt.idxname), entries, o.geom, out)) return false;

    // Total strokes: the stroke list ordered by stroke count.
    std::vector<size_t> bystrokes(kj.size());
    for (size_t i = 0; i < kj.size(); i++)
        bystrokes[i] = i;
    std::stable_sort(bystrokes.begin(), bystrokes.end(),
                     [&](size_t a, size_t b) { return kj[a].strokes < kj[b].strokes; });
    std::vector<lstentry> srecs;
    int maxstrokes = strokeitems;
    for (size_t i : bystrokes) {
        srecs.push_back(recs[i]);
        maxstrokes = std::max(maxstrokes, kj[i].strokes);
    }
    std::vector<numlist> sitems(static_cast<size_t>(maxstrokes));
    for (size_t n = 0; n < bystrokes.size(); n++)
        sitems[size_t(kj[bystrokes[n]].strokes - 1)].push_back(uint32_t(n + 1));
    out.files[rel(listdir, kt.strokelstname)] = lstbuild(srecs);
    out.files[rel(indexdir, kt.strokeidxname)] = dnbuild(sitems);

    // Radicals: the radical list ordered by radical, then strokes.
    std::vector<size_t> byradical = bystrokes;
    std::stable_sort(byradical.begin(), byradical.end(),
                     [&](size_t a, size_t b) { return kj[a].radical < kj[b].radical; });
    std::vector<lstentry> rrecs;
    std::vector<slsentry> ritems(radicalmax);
    std::vector<numlist> bitems(radicalstrokeitems);
    std::set<int> primary;
    for (size_t n = 0; n < byradical.size(); n++) {
        const kanjientry &k = kj[byradical[n]];
        rrecs.push_back(recs[byradical[n]]);
        ritems[size_t(k.radical - 1)].nums.push_back(uint32_t(n + 1));
        for (int f : k.forms)
            if (f >= 1 && f <= radicalmax && f != k.radical)
                ritems[size_t(f - 1)].nums.push_back(uint32_t(n + 1));
        primary.insert(k.radical);
    }
    for (int r = 1; r <= radicalmax; r++) {
        ritems[size_t(r - 1)].label = radicallabel(r);
        std::sort(ritems[size_t(r - 1)].nums.begin(), ritems[size_t(r - 1)].nums.end());
    }
    for (int r : primary) {
        int s = radicalstrokes(r);
        if (s >= 1 && s <= radicalstrokeitems) bitems[size_t(s - 1)].push_back(uint32_t(r));
    }
    out.files[rel(listdir, kt.bushulstname)] = lstbuild(rrecs);
    out.files[rel(indexdir, kt.bushuidxname)] = dnbuild(bitems);
    out.files[rel(listdir, kt.bushusls1name)] = slsbuild(ritems, o.labelsize);
    out.files[rel(listdir, kt.bushusls2name)] = slsbuild(ritems, o.labelsize);
    return true;
}

} // namespace

bool layout(const dictionary &d, const layoutopts &o, layoutout &out) {
    linkset lt;
    lt.media = &out.media;
    if (!d.main.empty() && !laymain(d, o, lt, out)) return false;
    if (!d.kanji.empty() && !laykanji(d, o, lt, out)) return false;
    for (const auto &[menu, paras] : d.front) {
        textpages tf;
        for (const textblock &b : paras)
            tf.place(b, "", false, lt);
        out.files[rel(datadir, menutab[menu - 1].datname)] = datbuild(tf.pages);
        out.files[rel(datadir, menutab[menu - 1].infname)] = infbuild(tf.infs);
    }
    for (int t = 0; t < linktables; t++)
        out.files[rel(datadir, linktabname(t + 1))] = dhlinkbuild(lt.names[t]);
    return true;
}
