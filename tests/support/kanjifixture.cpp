// Writes a described kanji dictionary with the project's writers: one DAT page
// per kanji, the three lists in reading, stroke and radical order, the reading
// IDX, the two DN indexes, the two SLS lists and the INF link records.
#include "support/kanjifixture.h"

#include <algorithm>
#include <stdexcept>

#include "base/byteorder.h"
#include "commands/kanjisearch.h"
#include "files/datwrite.h"
#include "files/dhlinkwrite.h"
#include "files/dnwrite.h"
#include "files/idxwrite.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"
#include "files/slswrite.h"
#include "support/dictfixture.h"

namespace {

// For 橋 with the readings はし and きょう and 16 strokes this gives the lines 橋, はし・きょう and 16画.
// Without readings the second line is empty.
std::string deftext(const fixkanji &k) {
    std::string s = k.kanji + "\n";
    for (size_t i = 0; i < k.readings.size(); i++)
        s += (i ? "・" : "") + k.readings[i];
    return s + "\n" + std::to_string(k.strokes) + "画\n";
}

// Since an empty text selects the default one, a kanji cannot be described as having no text at
// all.
std::string rawtext(const fixkanji &k) {
    return k.text.empty() ? deftext(k) : k.text;
}

// All three lists take the page from here, so a kanji names the same DAT page in each. Kanji 4
// without a page of its own gets page 5.
int32_t pageof(const fixkanjidict &d, size_t i) {
    return d.kanji[i].kanjipage ? d.kanji[i].kanjipage : static_cast<int32_t>(i + 1);
}

// The kanji's indexes ordered by key, stable in description order.
template <typename key> std::vector<size_t> orderby(const fixkanjidict &d, key k) {
    std::vector<size_t> v(d.kanji.size());
    for (size_t i = 0; i < v.size(); i++)
        v[i] = i;
    // Stroke counts 5, 3, 5 give the order 1, 0, 2: the two kanji of 5 strokes stay as described.
    std::stable_sort(v.begin(), v.end(), [&](size_t a, size_t b) { return k(a) < k(b); });
    return v;
}

// Record r + 1 is the kanji at order[r]. A kanji's record number thus differs from list to list,
// and an index must be filled from the same order as its own list.
std::string lstof(const fixkanjidict &d, const std::vector<size_t> &order) {
    std::vector<lstentry> recs;
    for (size_t i : order)
        recs.push_back({d.kanji[i].kanji, pageof(d, i), 0, 0});
    return lstbuild(recs);
}

std::string deflabel(int n) {
    for (const bushurow &r : bushutab)
        if (r.number == n) return r.name;
    return "－";
}

} // namespace

// Line ends stay LF here, while kanjifiles stores them as CR. An index out of range throws.
std::string kanjitext(const fixkanjidict &d, size_t i) {
    return fixexpand(rawtext(d.kanji.at(i)));
}

size_t kanjiindex(const fixkanjidict &d, const std::string &k) {
    for (size_t i = 0; i < d.kanji.size(); i++)
        if (d.kanji[i].kanji == k) return i;
    throw std::invalid_argument("no such kanji in the fixture");
}

// The last offset accepted is four bytes before the end: in 10 bytes, 6 is stored and 7 throws.
void patch32(std::string &bytes, size_t at, uint32_t v) {
    if (at + 4 > bytes.size()) throw std::out_of_range("patch32 beyond the file");
    put32le(bytes.data() + at, v);
}

fixfiles kanjifiles(const fixkanjidict &d) {
    fixfiles f;
    const size_t n = d.kanji.size();
    // The loops below use strokes - 1 and radical - 1 as unchecked vector indexes, so both ranges
    // have to be settled here, before anything is built.
    for (const fixkanji &k : d.kanji) {
        if (k.strokes < 1 || static_cast<uint32_t>(k.strokes) > d.strokeitems)
            throw std::invalid_argument("stroke count outside the stroke index: " + k.kanji);
        if (!d.radstrokes.count(k.radical))
            throw std::invalid_argument("radical without a stroke count: " + k.kanji);
        if (k.radical < 1 || static_cast<uint32_t>(k.radical) > d.radicalitems)
            throw std::invalid_argument("radical outside the radical list: " + k.kanji);
    }

    // Text and information files: kanji i on page i + 1, at offset 0.
    std::vector<std::string> pages;
    std::vector<infpagedesc> inf;
    for (size_t i = 0; i < n; i++) {
        std::vector<fixmark> marks;
        std::string text = fixexpand(rawtext(d.kanji[i]), &marks);
        infpagedesc desc;
        // A mark's offset in the text serves as its offset in the page because each kanji has a
        // page to itself, starting at 0.
        for (const fixmark &m : marks)
            desc.links.push_back({m.at, 2, m.type, m.target, "0001"});
        // One byte replaces one byte, so the link offsets taken above still hold. No Shift-JIS
        // second byte equals LF, so characters are not split.
        for (char &c : text)
            if (c == '\n') c = '\r';
        // The extra CR leaves an empty line after the text. A page description is added even for a
        // kanji without marks, which keeps the two files page for page alike.
        pages.push_back(text + "\r");
        inf.push_back(desc);
    }
    f["data/dh02.dat"] = datbuild(pages);
    f["data/dh02.inf"] = infbuild(inf);

    // Readings: d300000.lst in description order behind db300000.idx.
    std::vector<size_t> asgiven(n);
    // In description order record i + 1 is kanji i, which is why the reading keys below can store
    // i + 1 directly.
    for (size_t i = 0; i < n; i++)
        asgiven[i] = i;
    f["list/d300000.lst"] = lstof(d, asgiven);
    // Kanji sharing a reading meet under one key: a reading of kanji 0 and 2 gets the records 1
    // and 3. Raw numbers are appended after these, unsorted.
    std::map<std::string, numlist> keys; // unsigned byte order, the index's
    for (size_t i = 0; i < n; i++)
        for (const std::string &r : d.kanji[i].readings)
            keys[r].push_back(static_cast<uint32_t>(i + 1));
    for (const auto &[k, nums] : d.rawkeys)
        keys[k].insert(keys[k].end(), nums.begin(), nums.end());
    std::vector<idxentry> entries;
    for (const auto &[k, nums] : keys)
        entries.push_back({k, nums});
    f["index/db300000.idx"] = idxbuild(entries, idxgeom{20, 4});

    // Total strokes: d310000.lst in stroke order, item s of dn310000.idx.
    const auto bystroke = orderby(d, [&](size_t i) { return d.kanji[i].strokes; });
    f["list/d310000.lst"] = lstof(d, bystroke);
    std::vector<numlist> strokes(d.strokeitems);
    // With stroke counts 5, 3, 5, record 1 goes to item 3 and records 2 and 3 to item 5. Counts
    // that no kanji has keep an empty item, so that item s still means s strokes.
    for (size_t r = 0; r < bystroke.size(); r++)
        strokes[d.kanji[bystroke[r]].strokes - 1].push_back(static_cast<uint32_t>(r + 1));
    f["index/dn310000.idx"] = dnbuild(strokes);

    // Radicals: d320000.lst in radical order, item n of dl320.sls for
    // radical n, item s of dn320000.idx for the radicals of s strokes.
    const auto byradical = orderby(d, [&](size_t i) { return d.kanji[i].radical; });
    f["list/d320000.lst"] = lstof(d, byradical);
    std::vector<slsentry> radicals(d.radicalitems);
    // Every radical gets its label, including those that end up with no records.
    for (uint32_t r = 0; r < d.radicalitems; r++)
        radicals[r].label = deflabel(int(r + 1));
    for (size_t r = 0; r < byradical.size(); r++)
        radicals[d.kanji[byradical[r]].radical - 1].nums.push_back(static_cast<uint32_t>(r + 1));
    f["list/dl320.sls"] = slsbuild(radicals, 16);
    std::vector<numlist> radicalstrokes(d.radicalstrokeitems);
    // The map runs by radical number, so the numbers within an item rise. Radicals that no kanji
    // names are listed too.
    for (const auto &[radical, s] : d.radstrokes) {
        if (s < 1 || static_cast<uint32_t>(s) > d.radicalstrokeitems)
            throw std::invalid_argument("radical stroke count outside the index");
        radicalstrokes[s - 1].push_back(static_cast<uint32_t>(radical));
    }
    // Runs after the derived items because it replaces a whole item rather than adding to it. A
    // stroke count outside the index makes at() throw.
    for (const auto &[s, nums] : d.rawradicalstrokes)
        radicalstrokes.at(s - 1) = nums;
    f["index/dn320000.idx"] = dnbuild(radicalstrokes);

    // The radical list's labels.
    std::vector<slsentry> labels;
    // A list that is present but empty gives no items at all, unlike an absent one, which gives
    // the 285 defaults whatever radicalitems is.
    if (d.radicallabels) {
        for (const std::string &l : *d.radicallabels)
            labels.push_back({l, d.aux, {1}});
    } else {
        for (int r = 1; r <= 285; r++)
            labels.push_back({deflabel(r), d.aux, {1}});
    }
    f["list/dl330.sls"] = slsbuild(labels, d.labelsize, d.auxsize);

    for (const auto &[t, names] : d.tables)
        f["data/dhlink0" + std::to_string(t) + ".tbl"] = dhlinkbuild(names);
    // Set last, so a media path equal to that of a file built above would replace it.
    for (const std::string &m : d.media)
        f[m] = "media\n";
    return f;
}

// Only writes: a file erased from the map is not created, but one already in the directory is not
// removed.
void writefiles(const tempdir &t, const fixfiles &files) {
    for (const auto &[path, bytes] : files)
        t.write(path, bytes);
}

void writekanji(const tempdir &t, const fixkanjidict &d) {
    writefiles(t, kanjifiles(d));
}
