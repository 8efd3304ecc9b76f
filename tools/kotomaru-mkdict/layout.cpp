// Lays the dictionary out: entries packed into text pages with their
// information pages, link tables numbered in order of first use, list
// records per reading, indexes per catalogue row, the kanji dictionary's
// stroke and radical files, and the suffix-match indexes.
//
// The main text is laid out as it comes. Each entry's text goes to the page
// being filled (a full page to a scratch file), its records to the lists
// (written as they come, their headers last), its keys to one sort of all
// the rows' keys and its written forms to the spelling sort. Once every
// source is read, each text file is put together from its scratch file
// behind its directory, and each sort is read twice in order: once to count
// the keys and element numbers of each index (the index writer wants them
// first), once to write them.
//
// A record of the keys' sort, ordered as the rows' keys are filed:
// FIELD    SIZE  CONTENT
// row      1     the catalogue row
// key      n     the key cut to the key field (Shift-JIS: no NUL in it)
// end      1     NUL, below every byte of a key
// record   4     the record number in the row's list, most significant first
// order    4     the key's place among all keys gathered, likewise
// entry    4     the entry's number, likewise
// reversed rest  for a row with a suffix index: the reversed full reading
//                (the whole-dictionary row: only for a key that fills its
//                field, from its record's headword or text)
//
// A record of the spelling sort: the key (20 bytes, NUL-padded), its record
// number (4) and its record's text position (page, then offset; 4 each),
// all most significant first.
#include "layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "commands/revidx.h"
#include "commands/revsort.h"
#include "files/dat.h"
#include "files/datwrite.h"
#include "files/dhlinkwrite.h"
#include "files/dnformat.h"
#include "files/dnwrite.h"
#include "files/infformat.h"
#include "files/infwrite.h"
#include "files/lstformat.h"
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
// The buffer of each file written as it comes (a list, a scratch file).
constexpr size_t filebuf = 16384;

// A file of the dictionary by its subdirectory and name: "data/dh01.dat".
std::string rel(const char *subdir, const char *name) {
    return makepath(nullptr, subdir, name);
}

void put32be(std::string &out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out += char(v >> s & 0xFF);
}
uint32_t get32be(const unsigned char *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The link tables and the media files they name.
struct linkset {
    std::vector<std::string> names[linktables];
    std::map<std::string, uint32_t> number[linktables];
    std::map<std::string, std::string> media;

    uint32_t add(const linkref &l) {
        const linkkind &k = *mediuminfo(l.kind).link;
        int t = k.table - 1;
        auto [it, fresh] = number[t].emplace(l.name, uint32_t(names[t].size() + 1));
        if (fresh) names[t].push_back(l.name);
        if (!l.file.empty()) media.emplace(std::string(k.dir) + "/" + l.name + "." + k.ext, l.file);
        return it->second;
    }
};

std::string label4(size_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04zu", n % 10000);
    return buf;
}

// What failed, said once: the file that could not be written.
struct failure {
    bool failed = false;
    bool say(const std::string &what, const std::string &path) {
        if (!failed) fatal("%s %s: %s", what.c_str(), path.c_str(), syserrtext());
        failed = true;
        return false;
    }
    bool refuse(const std::string &path) {
        if (!failed) fatal("the index %s does not fit the index format", path.c_str());
        failed = true;
        return false;
    }
};

// One text file (DAT) with its information file (INF), filled entry by
// entry: each page, once full, goes to scratch files (its data, and its
// information page as it would stand at offset 0); at the end both files
// are put together behind their directories.
class textout {
  public:
    textout(outdir &dir, bool headdata, failure &f) : dir_(dir), headdata_(headdata), f_(f) {}

    textpos place(const textblock &b, const std::string &head, bool ownpage, linkset &lt) {
        size_t need = b.text.size() + 1;
        size_t infneed = b.links.size() * inflinktab.recsize +
                         (head.empty() ? 0 : infheadtab.recsize) +
                         (head.empty() || !headdata_ ? 0 : infhdatatab.recsize);
        if (npages_ == 0 || ownpage || page_.size() + need > datmaxpage ||
            infbytes_ + infneed > infmaxpage) {
            if (npages_ > 0) closepage();
            npages_++;
            infbytes_ = infphlen;
        }
        auto offset = uint32_t(page_.size());
        page_ += b.text;
        page_ += '\r';
        infbytes_ += infneed;
        for (const linkref &l : b.links) {
            uint32_t target = lt.add(l);
            inf_.links.push_back(
                {offset + l.at, 2, mediuminfo(l.kind).link->type, target, label4(target)});
        }
        if (!head.empty()) {
            size_t eol = b.text.find('\r');
            inf_.heads.push_back({label4(inf_.heads.size() + 1), offset, uint32_t(eol)});
            if (headdata_) inf_.headdata.push_back(sjiscut(head, headdatamax));
        }
        return {uint32_t(npages_), offset};
    }
    long pages() const { return long(npages_); }

    // The two files under their names; false after the message.
    bool finish(const std::string &datrel, const std::string &infrel) {
        if (npages_ > 0) closepage();
        if (f_.failed) return false;
        if ((open_ && (!dat_.finish() || !inf_f_.finish())))
            return f_.say("cannot write", dat_.path());
        std::string where;
        wfile out;
        if (!dir_.create(datrel, out, 65536, &where) || !out.write(dathead(datlen_)))
            return f_.say("cannot write", where);
        if (open_ && !copyin(dat_.path(), out, nullptr)) return f_.say("cannot write", where);
        if (!out.commit()) return f_.say("cannot write", where);
        wfile inf;
        std::string head = infhead(inflen_);
        if (!dir_.create(infrel, inf, 65536, &where) || !inf.write(head))
            return f_.say("cannot write", where);
        if (open_ && !copyin(inf_f_.path(), inf, &inflen_)) return f_.say("cannot write", where);
        if (!inf.commit()) return f_.say("cannot write", where);
        dat_.discard();
        inf_f_.discard();
        return true;
    }

  private:
    void closepage() {
        if (!open_) {
            open_ = true;
            if (!dat_.create(dir_.scratch() + "/text", filebuf) ||
                !inf_f_.create(dir_.scratch() + "/info", filebuf)) {
                f_.say("cannot write in", dir_.scratch());
                return;
            }
        }
        std::string info = infpage(inf_, 0);
        if (!dat_.write(page_) || !inf_f_.write(info)) f_.say("cannot write", dat_.path());
        datlen_.push_back(uint32_t(page_.size()));
        inflen_.push_back(uint32_t(info.size()));
        page_.clear();
        inf_ = infpagedesc{};
    }
    // The scratch file's bytes appended to out; with sizes, as the
    // information pages of those sizes, each moved to its place.
    bool copyin(const std::string &from, wfile &out, const std::vector<uint32_t> *sizes) {
        rofile in;
        if (!in.open(from.c_str())) return false;
        if (!sizes) {
            std::vector<char> buf(65536);
            for (;;) {
                const long n = in.read(buf.data(), buf.size());
                if (n < 0) return false;
                if (n == 0) return true;
                if (!out.write(buf.data(), size_t(n))) return false;
            }
        }
        size_t base = infhdrlen + infdirlen * sizes->size();
        std::string page;
        for (uint32_t n : *sizes) {
            page.resize(n);
            if (in.read(page.data(), n) != long(n)) return false;
            infrebase(page, base);
            if (!out.write(page)) return false;
            base += n;
        }
        return true;
    }

    outdir &dir_;
    bool headdata_;
    failure &f_;
    std::string page_;
    infpagedesc inf_;
    size_t infbytes_ = 0, npages_ = 0;
    bool open_ = false; // the scratch files are made
    wfile dat_, inf_f_;
    std::vector<uint32_t> datlen_, inflen_;
};

// A list file written a record at a time, its header (the count) last.
struct listout {
    wfile f;
    uint32_t count = 0;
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

// The IDX writer's file into a file written as it comes.
class fileout final : public idxout {
  public:
    explicit fileout(wfile &w) : w_(w) {}
    bool seek(uint64_t pos) override { return w_.seek(pos); }
    bool write(const void *p, size_t n) override { return w_.write(p, n); }
    bool writeat(uint64_t pos, const void *p, size_t n) override { return w_.writeat(pos, p, n); }
    bool readat(uint64_t pos, void *p, size_t n) override { return w_.readat(pos, p, n) == n; }

  private:
    wfile &w_;
};

// A forward index written before, read back for its suffix index.
class filesource final : public revsource {
  public:
    bool open(const std::string &path) { return f_.open(path.c_str()); }
    int64_t size() const override { return f_.size(); }
    bool readat(uint64_t pos, void *p, size_t n) override { return f_.readat(pos, p, n); }

  private:
    rofile f_;
};

// The counts of one index's keys and element numbers.
struct idxcounts {
    uint64_t keys = 0, nums = 0;
};

// The keys of one index as they come out of a sort: a key with its records,
// each key once and a record of an entry once under it (the first).
struct keygroup {
    std::string key;
    std::vector<uint32_t> nums;
    std::string rev; // the first record's reversed reading (rows with a suffix index)
};

} // namespace

// The budget's shares: at most three sorts hold memory at once, the keys'
// with an import's or with a suffix index's (three eighths each) and the
// spelling forms' (an eighth).
size_t importbudget(const layoutopts &o) {
    return o.budget / 8 * 3;
}
namespace {
size_t spellbudget(const layoutopts &o) {
    return o.budget / 8;
}
} // namespace

struct layout::impl {
    layoutopts o;
    outdir &dir;
    failure fail;
    linkset links;
    textout main;
    long kanjipages = 0;
    size_t nentries = 0, nfiles = 0;
    std::map<std::string, listout> lists;
    std::vector<bool> rowused = std::vector<bool>(idxcount);
    recsort keys;
    std::unique_ptr<recsort> spell;
    std::unique_ptr<spellkeys> forms;
    uint32_t seq = 0;
    std::string rec; // the sort record being made

    impl(const layoutopts &opts, outdir &d)
        : o(opts), dir(d), main(d, opts.headdata, fail),
          keys(importbudget(opts), d.scratch() + "/keys") {
        if (!o.spelling) return;
        spell = std::make_unique<recsort>(spellbudget(o), d.scratch() + "/spell");
        forms = std::make_unique<spellkeys>(o.geom, [this](const spellkeys::item &it, uint64_t at) {
            unsigned char b[32];
            const uint64_t w[] = {it.a, it.b, it.c, at};
            for (int i = 0; i < 4; i++)
                for (int k = 0; k < 8; k++)
                    b[8 * i + k] = static_cast<unsigned char>(w[i] >> (56 - 8 * k));
            if (!spell->add(b, sizeof b)) fail.say("cannot write in", dir.scratch());
        });
    }

    bool writefile(const std::string &r, std::string_view bytes) {
        std::string where;
        if (!dir.write(r, bytes, &where)) return fail.say("cannot write", where);
        nfiles++;
        return true;
    }

    void addmain(mainentry &&e);
    bool finishlists();
    bool laykanji(const std::vector<kanjientry> &kj);
    bool layfront(const std::map<int, std::vector<textblock>> &front);
    bool rows();
    bool startrow(int r, const std::vector<idxcounts> &counts, wfile &out, fileout &to,
                  std::unique_ptr<idxwriter> &w, std::unique_ptr<revwriter> &rw);
    bool endrow(int r, wfile &out, std::unique_ptr<idxwriter> &w, std::unique_ptr<revwriter> &rw);
    bool spelling();
};

void layout::impl::addmain(mainentry &&e) {
    const size_t i = nentries++;
    const textpos pos = main.place(e.body, e.headline, false, links);

    // The keys of the entry, row by row, as they are filed: its readings
    // under every row it belongs to that takes readings, then its own keys.
    struct gathered {
        int row;
        const std::string *key;
        size_t reading;
    };
    std::vector<gathered> got;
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
            got.push_back({r, &e.readkeys[j], j});
    }
    for (const auto &[id, key] : e.keys) {
        int r = rowofid(id);
        if (r >= 0) got.push_back({r, &key, 0});
    }

    // Its records in each list the rows name, in the order of its readings.
    std::map<std::string, std::vector<size_t>> readings;
    for (const gathered &g : got)
        readings[idxtab[g.row].lstname].push_back(g.reading);
    std::map<std::pair<std::string, size_t>, uint32_t> recno;
    std::map<size_t, std::string> heads;
    auto headof = [&](size_t j) -> const std::string & {
        auto it = heads.find(j);
        if (it == heads.end()) it = heads.emplace(j, recordhead(e, j)).first;
        return it->second;
    };
    for (auto &[name, js] : readings) {
        std::sort(js.begin(), js.end());
        js.erase(std::unique(js.begin(), js.end()), js.end());
        listout &l = lists[name];
        if (!l.f.isopen()) {
            std::string where;
            if (!dir.create(rel(listdir, name.c_str()), l.f, filebuf, &where) ||
                !l.f.write(lsthead(0)))
                fail.say("cannot write", where);
        }
        for (size_t j : js) {
            recno[{name, j}] = ++l.count;
            if (!l.f.write(lstrecord({headof(j), -1, pos.page, pos.offset})))
                fail.say("cannot write", l.f.path());
        }
    }

    for (const gathered &g : got) {
        rowused[size_t(g.row)] = true;
        const std::string k = cutkey(*g.key, o.geom);
        const uint32_t order = seq++;
        if (k.empty()) continue;
        rec.assign(1, char(g.row));
        rec += k;
        rec += '\0';
        put32be(rec, recno[{idxtab[g.row].lstname, g.reading}]);
        put32be(rec, order);
        put32be(rec, uint32_t(i));
        if (o.suffix && idxtab[g.row].revidxname) {
            if (g.row != idxwhole) {
                rec += revchars(g.key->c_str());
            } else if (k.size() >= o.geom.keysize - 1) {
                // As -f reads it: a key that fills its field is taken from
                // the headword or the text of its record.
                const std::string &head = headof(g.reading);
                if (findchars(head.c_str(), readingend)) {
                    rec += revchars(kanaread(head.c_str()));
                } else {
                    std::string text = e.body.text;
                    std::replace(text.begin(), text.end(), '\r', '\n');
                    rec += revchars(kanaread(text.c_str()));
                }
            }
        }
        if (!keys.add(rec.data(), rec.size())) fail.say("cannot write in", dir.scratch());
    }

    // The spelling index: each record of the whole dictionary's list by its
    // headword, or the first line of its text where that was cut.
    if (forms) {
        auto it = readings.find(idxtab[idxwhole].lstname);
        if (it != readings.end())
            for (size_t j : it->second) {
                const uint32_t n = recno[{it->first, j}];
                if (!forms->addhead(headof(j), n, pos)) forms->add(e.body.text, n, pos);
            }
    }
}

bool layout::impl::finishlists() {
    for (auto &[name, l] : lists) {
        if (!l.f.writeat(0, lsthead(l.count).data(), lsthdrlen) || !l.f.commit())
            return fail.say("cannot write", dir.path(rel(listdir, name.c_str())));
        nfiles++;
    }
    return true;
}

bool layout::impl::laykanji(const std::vector<kanjientry> &kj) {
    textout tf(dir, o.headdata, fail);
    std::vector<lstentry> recs;
    for (const kanjientry &k : kj) {
        textpos p = tf.place(k.body, k.headline, true, links);
        recs.push_back({sjiscut(k.headline, maxlisthead), int32_t(p.page), p.page, 0});
    }
    kanjipages = tf.pages();
    if (!tf.finish(rel(datadir, menutab[menukanji].datname),
                   rel(datadir, menutab[menukanji].infname)))
        return false;
    nfiles += 2;

    // Readings: the reading list in page order.
    const kanjirow &kt = kanjitab;
    if (!writefile(rel(listdir, kt.lstname), lstbuild(recs))) return false;
    std::map<std::string, std::vector<uint32_t>> keyed;
    for (size_t i = 0; i < kj.size(); i++)
        for (const std::string &key : kj[i].readkeys) {
            auto &v = keyed[cutkey(key, o.geom)];
            if (v.empty() || v.back() != i + 1) v.push_back(uint32_t(i + 1));
        }
    std::vector<idxentry> entries;
    for (auto &[k, v] : keyed)
        entries.push_back({k, v});
    const std::string idxpath = rel(indexdir, kt.idxname);
    std::string bytes = idxbuild(entries, o.geom);
    if (bytes.empty()) return fail.refuse(idxpath);
    if (!writefile(idxpath, bytes)) return false;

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
    if (!writefile(rel(listdir, kt.strokelstname), lstbuild(srecs)) ||
        !writefile(rel(indexdir, kt.strokeidxname), dnbuild(sitems)))
        return false;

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
    const std::string sls = slsbuild(ritems, o.labelsize);
    return writefile(rel(listdir, kt.bushulstname), lstbuild(rrecs)) &&
           writefile(rel(indexdir, kt.bushuidxname), dnbuild(bitems)) &&
           writefile(rel(listdir, kt.bushusls1name), sls) &&
           writefile(rel(listdir, kt.bushusls2name), sls);
}

bool layout::impl::layfront(const std::map<int, std::vector<textblock>> &front) {
    for (const auto &[menu, paras] : front) {
        textout tf(dir, o.headdata, fail);
        for (const textblock &b : paras)
            tf.place(b, "", false, links);
        if (!tf.finish(rel(datadir, menutab[menu - 1].datname),
                       rel(datadir, menutab[menu - 1].infname)))
            return false;
        nfiles += 2;
    }
    return true;
}

namespace {

// The keys' sort read in order, a key at a time: each record parsed, the
// records of one row and key gathered (a record of an entry the key has
// already is passed over), and each key given to fn with its row.
class keygroups final : public recsink {
  public:
    using keyfn = std::function<bool(int row, const keygroup &)>;
    explicit keygroups(keyfn fn) : fn_(std::move(fn)) {}
    bool put(const unsigned char *p, size_t n) override {
        if (n < 2) return false;
        const auto *end = static_cast<const unsigned char *>(std::memchr(p + 1, 0, n - 1));
        if (!end || size_t(end - p) + 13 > n) return false;
        const int row = p[0];
        const std::string_view key(reinterpret_cast<const char *>(p + 1), size_t(end - p - 1));
        const uint32_t recno = get32be(end + 1), entry = get32be(end + 9);
        if (row != row_ || key != g_.key) {
            if (row_ >= 0 && !fn_(row_, g_)) return false;
            row_ = row;
            g_.key.assign(key);
            g_.nums.clear();
            g_.rev.assign(reinterpret_cast<const char *>(end + 13), n - size_t(end - p) - 13);
        } else if (entry == entry_) {
            return true;
        }
        entry_ = entry;
        g_.nums.push_back(recno);
        return true;
    }
    bool finish() { return row_ < 0 || fn_(row_, g_); }

  private:
    keyfn fn_;
    int row_ = -1;
    uint32_t entry_ = 0;
    keygroup g_;
};

// The spelling sort read in order likewise: a key with its records, a
// record once and an entry (its text position) once under it.
class formgroups final : public recsink {
  public:
    using keyfn = std::function<bool(const keygroup &)>;
    formgroups(size_t keysize, keyfn fn) : keysize_(keysize), fn_(std::move(fn)) {}
    bool put(const unsigned char *p, size_t n) override {
        if (n != 32) return false;
        const uint32_t recno = get32be(p + 20);
        const uint64_t at = uint64_t(get32be(p + 24)) << 32 | get32be(p + 28);
        if (!any_ || std::memcmp(p, key_, 20) != 0) {
            if (any_ && !fn_(g_)) return false;
            any_ = true;
            std::memcpy(key_, p, 20);
            g_.key.assign(reinterpret_cast<const char *>(p), keysize_);
            g_.nums.clear();
        } else if (recno == recno_ || at == at_) {
            // Its records are numbered one after another within an entry:
            // one of the same entry kept before is the last one kept.
            return true;
        }
        recno_ = recno;
        at_ = at;
        g_.nums.push_back(recno);
        return true;
    }
    bool finish() { return !any_ || fn_(g_); }

  private:
    size_t keysize_;
    keyfn fn_;
    bool any_ = false;
    unsigned char key_[20] = {};
    uint32_t recno_ = 0;
    uint64_t at_ = 0;
    keygroup g_;
};

} // namespace

bool layout::impl::startrow(int r, const std::vector<idxcounts> &counts, wfile &out, fileout &to,
                            std::unique_ptr<idxwriter> &w, std::unique_ptr<revwriter> &rw) {
    std::string where;
    const std::string path = rel(indexdir, idxtab[r].idxname);
    if (!dir.create(path, out, 65536, &where)) return fail.say("cannot write", where);
    w = std::make_unique<idxwriter>(counts[size_t(r)].keys, counts[size_t(r)].nums, o.geom, to);
    if (!w->ok()) return fail.refuse(path);
    if (o.suffix && idxtab[r].revidxname)
        rw = std::make_unique<revwriter>(importbudget(o), dir.scratch() + "/suffix");
    return true;
}

bool layout::impl::endrow(int r, wfile &out, std::unique_ptr<idxwriter> &w,
                          std::unique_ptr<revwriter> &rw) {
    const std::string path = rel(indexdir, idxtab[r].idxname);
    if (!w->finish()) return out.ok() ? fail.refuse(path) : fail.say("cannot write", out.path());
    if (!out.commit()) return fail.say("cannot write", dir.path(path));
    nfiles++;
    w.reset();
    if (!rw) return true;
    const std::string revpath = rel(indexdir, idxtab[r].revidxname);
    wfile rev;
    std::string where;
    bool bad = false;
    if (!dir.create(revpath, rev, 65536, &where)) return fail.say("cannot write", where);
    filesource fwd;
    fileout to(rev);
    if (!fwd.open(dir.path(path)) || !rw->write(fwd, to, &bad) || !rev.commit()) {
        if (bad) {
            fatal("internal error: the suffix index of %s could not be built", path.c_str());
            fail.failed = true;
            return false;
        }
        return fail.say("cannot write", where);
    }
    nfiles++;
    rw.reset();
    // The suffix index's list, where no row has it: a copy of the row's.
    const std::string revlst = rel(listdir, idxtab[r].revlstname);
    if (!lists.count(idxtab[r].revlstname) &&
        std::string(idxtab[r].revlstname) != idxtab[r].lstname) {
        if (!dir.copy(dir.path(rel(listdir, idxtab[r].lstname)), revlst, &where))
            return fail.say("cannot write", where);
        nfiles++;
    }
    return true;
}

bool layout::impl::rows() {
    if (!keys.sort()) return fail.say("cannot write in", dir.scratch());
    // First the counts of each row's index.
    std::vector<idxcounts> counts(idxcount);
    uint64_t total = 0;
    keygroups count([&](int r, const keygroup &g) {
        counts[size_t(r)].keys++;
        counts[size_t(r)].nums += g.nums.size();
        total++;
        return true;
    });
    if (!keys.drain(count) || !count.finish()) return fail.say("cannot read in", dir.scratch());

    // Then each row's index, a key at a time, and its suffix index; a row
    // whose keys were all empty has an index of none.
    int cur = -1, next = 0; // the row being written; the rows below next are done
    wfile out;
    fileout to(out);
    std::unique_ptr<idxwriter> w;
    std::unique_ptr<revwriter> rw;
    uint64_t done = 0, numsbefore = 0;
    auto empties = [&](int upto) {
        for (; next < upto; next++)
            if (rowused[size_t(next)] &&
                (!startrow(next, counts, out, to, w, rw) || !endrow(next, out, w, rw)))
                return false;
        return true;
    };
    auto endcur = [&] {
        if (cur < 0) return true;
        const int r = cur;
        cur = -1;
        return endrow(r, out, w, rw);
    };
    keygroups write([&](int r, const keygroup &g) {
        if (r != cur) {
            if (!endcur() || !empties(r) || !startrow(r, counts, out, to, w, rw)) return false;
            cur = r;
            next = r + 1;
            numsbefore = 0;
        }
        if (!w->add(g.key, g.nums.data(), g.nums.size())) return false;
        if (rw) {
            // The forward item's list offset and count, as the writer put them.
            unsigned char oc[8];
            put32le(oc, uint32_t(4 * numsbefore));
            put32le(oc + 4, uint32_t(g.nums.size()));
            const bool whole = r == idxwhole && g.key.size() < o.geom.keysize - 1;
            if (!rw->add(whole ? std::string(revchars(g.key.c_str())) : g.rev, oc))
                return fail.say("cannot write in", dir.scratch());
        }
        numsbefore += g.nums.size();
        if (++done % 4096 == 0) progress("indexes", long(done), long(total));
        return !interrupted();
    });
    if (!keys.drain(write) || !write.finish() || !endcur() || !empties(idxcount)) {
        if (!fail.failed && !interrupted()) fail.say("cannot write", out.path());
        return false;
    }
    return true;
}

bool layout::impl::spelling() {
    if (!spell->sort()) return fail.say("cannot write in", dir.scratch());
    const size_t keysize = std::min<size_t>(o.geom.keysize, idxmaxkey);
    idxcounts n;
    formgroups count(keysize, [&](const keygroup &g) {
        n.keys++;
        n.nums += g.nums.size();
        return true;
    });
    if (!spell->drain(count) || !count.finish()) return fail.say("cannot read in", dir.scratch());
    const std::string path = rel(indexdir, spelltab.idxname);
    wfile out;
    std::string where;
    if (!dir.create(path, out, 65536, &where)) return fail.say("cannot write", where);
    fileout to(out);
    idxwriter w(n.keys, n.nums, o.geom, to);
    if (!w.ok()) return fail.refuse(path);
    formgroups write(keysize, [&](const keygroup &g) {
        return w.add(g.key, g.nums.data(), g.nums.size()) && !interrupted();
    });
    if (!spell->drain(write) || !write.finish() || !w.finish()) {
        if (interrupted()) return false;
        return out.ok() ? fail.refuse(path) : fail.say("cannot write", where);
    }
    if (!out.commit()) return fail.say("cannot write", where);
    nfiles++;
    return true;
}

layout::layout(const layoutopts &o, outdir &dir) : m_(std::make_unique<impl>(o, dir)) {}
layout::~layout() = default;

void layout::add(mainentry &&e) {
    if (!m_->fail.failed) m_->addmain(std::move(e));
}

bool layout::ok() const {
    return !m_->fail.failed;
}

bool layout::finish(const dictionary &d) {
    impl &m = *m_;
    if (m.fail.failed) return false;
    if (m.nentries > 0) {
        if (!m.main.finish(rel(datadir, menutab[menumain].datname),
                           rel(datadir, menutab[menumain].infname)))
            return false;
        m.nfiles += 2;
    }
    if (!m.finishlists()) return false;
    if (!d.kanji.empty() && !m.laykanji(d.kanji)) return false;
    if (!m.layfront(d.front)) return false;
    for (int t = 0; t < linktables; t++)
        if (!m.writefile(rel(datadir, linktabname(t + 1)), dhlinkbuild(m.links.names[t])))
            return false;
    if (interrupted() || !m.rows()) return false;
    if (m.nentries > 0 && m.spell && (interrupted() || !m.spelling())) return false;
    std::string where;
    for (const auto &[r, from] : m.links.media) {
        if (interrupted()) return false;
        if (!m.dir.copy(from, r, &where)) {
            fatal("cannot copy the media file %s: %s", where.c_str(), syserrtext());
            m.fail.failed = true;
            return false;
        }
        m.nfiles++;
    }
    return !interrupted();
}

long layout::mainpages() const {
    return m_->main.pages();
}
long layout::kanjipages() const {
    return m_->kanjipages;
}
size_t layout::files() const {
    return m_->nfiles;
}
