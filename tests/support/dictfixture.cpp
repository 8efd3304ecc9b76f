// Writes a described dictionary with the project's writers: DAT pages from
// the entries, LST records in entry order, main and suffix IDX from the
// keys, INF link records at the marks, DHLINK tables and media files.
#include "support/dictfixture.h"

#include <stdexcept>

#include "base/catalogue.h"
#include "files/datwrite.h"
#include "files/dhlinkwrite.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"
#include "files/spelling.h"

// Scans the text once from left to right, appending to out, so out.size() at a mark is the mark's
// offset in the expanded text. "ab{DA:3}" becomes the bytes a, b, F7, DA, with one link record
// holding offset 2, target 3 and type 0.
std::string fixexpand(const std::string &text, std::vector<fixmark> *links) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A two-byte character is copied whole: its second byte may be '{'.
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < text.size()) {
            out += text.substr(i, 2);
            i += 2;
            continue;
        }
        // A lead byte with nothing after it also arrives here and is copied alone.
        if (c != '{') {
            out += text[i++];
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) throw std::invalid_argument("unclosed mark: " + text);
        std::string body = text.substr(i + 1, close - i - 1);
        std::vector<std::string> parts;
        for (size_t a = 0;;) {
            size_t b = body.find(':', a);
            // On the last part b is npos; the length b - a is then larger than what is left, and
            // substr stops at the end of body. "DA:3:20003" gives three parts, and an empty body
            // gives one empty part, on which stoul throws.
            parts.push_back(body.substr(a, b - a));
            if (b == std::string::npos) break;
            a = b + 1;
        }
        // Must come before the number parsing below, since stoul throws on a body that starts with
        // '='.
        if (!body.empty() && body[0] == '=') { // raw bytes in hex
            out += h(body.substr(1));
            i = close + 1;
            continue;
        }
        // Taken before the two mark bytes are appended, so the offset is that of the F7 byte.
        fixmark m{static_cast<uint32_t>(out.size()), 0, 0};
        out += '\xF7';
        out += static_cast<char>(std::stoul(parts[0], nullptr, 16));
        if (parts.size() > 1) {
            m.target = static_cast<uint32_t>(std::stoul(parts[1]));
            if (parts.size() > 2) m.type = static_cast<uint32_t>(std::stoul(parts[2]));
            if (links) links->push_back(m);
        }
        i = close + 1;
    }
    return out;
}

// Takes byte pairs from the end towards the front: 82 A0 82 A2 becomes 82 A2 82 A0. The key must
// hold two-byte characters only, because with an odd length the first byte is left out.
std::string fixreverse(const std::string &key) {
    std::string out;
    for (size_t i = key.size(); i >= 2; i -= 2)
        out += key.substr(i - 2, 2);
    return out;
}

std::string fixposstr(textpos p) {
    return std::to_string(p.page) + "." + std::to_string(p.offset);
}

// Collects pages, link records, list records and keys in one pass over the entries, then merges
// the raw pages and keys, and only then writes files. A write switch that is off leaves its file
// unwritten but changes nothing in the returned positions and texts.
fixbuilt writedict(const tempdir &t, const fixdict &d, const std::string &sub) {
    fixbuilt b;
    const std::string at = sub.empty() ? "" : sub + "/";
    std::vector<std::string> pages;
    std::vector<infpagedesc> inf;
    std::vector<lstentry> lst;
    std::map<std::string, numlist> keys, revkeys;

    for (size_t p = 0; p < d.pages.size(); p++) {
        std::string data;
        infpagedesc desc;
        for (const fixentry &e : d.pages[p]) {
            std::vector<fixmark> marks;
            std::string text = fixexpand(e.text, &marks);
            // Pages count from 1, and the offset is the page's length so far. After a first entry
            // "ab\n", stored with its extra line end as four bytes, the second entry begins at
            // offset 4.
            textpos pos{static_cast<uint32_t>(p + 1), static_cast<uint32_t>(data.size())};
            // Marks are measured within the entry, link records within the page: a mark at 2 in an
            // entry at offset 4 is recorded at 6.
            for (const fixmark &m : marks)
                desc.links.push_back({pos.offset + m.at, 2, m.type, m.target, "0001"});
            b.pos.push_back(pos);
            // Kept before the line ends are changed below, so the tests compare with LF text.
            b.texts.push_back(text);
            b.heads.push_back(e.head);
            lst.push_back({e.head, e.kanjipage, pos.page, pos.offset});
            // Read after the push, so the first record is number 1. Both key maps use this number,
            // which is why one list can serve both indexes.
            const auto rec = static_cast<uint32_t>(lst.size());
            for (const std::string &k : e.keys) {
                keys[k].push_back(rec);
                revkeys[fixreverse(k)].push_back(rec);
            }
            // One byte replaces one byte, so the offsets already recorded stay valid.
            for (char &c : text)
                if (c == '\n') c = '\r';
            data += text;
            data += '\r';
        }
        pages.push_back(data);
        inf.push_back(desc);
    }
    for (const auto &[n, raw] : d.rawpages) {
        if (n == 0) throw std::invalid_argument("page 0");
        if (pages.size() < n) {
            pages.resize(n);
            inf.resize(n);
        }
        // Only the page data is replaced. Link records, list records and keys of entries described
        // for this page stay as they were, and pages added by the resize to reach n are empty.
        pages[n - 1] = raw;
    }
    for (const auto &[k, nums] : d.rawkeys) {
        keys[k].insert(keys[k].end(), nums.begin(), nums.end());
        revkeys[fixreverse(k)].insert(revkeys[fixreverse(k)].end(), nums.begin(), nums.end());
    }

    // std::map orders its keys as unsigned bytes, a proper prefix first: the
    // order of the index.
    auto entries = [](const std::map<std::string, numlist> &m) {
        std::vector<idxentry> v;
        for (const auto &[k, nums] : m)
            v.push_back({k, nums});
        return v;
    };
    if (d.writedat) t.write(at + "data/" + d.datname, datbuild(pages));
    if (d.writeinf) t.write(at + "data/" + d.infname, infbuild(inf));
    if (d.writelst) {
        t.write(at + "list/" + d.lstname, lstbuild(lst));
        // With equal names the list written above already serves the suffix index.
        if (!d.revidxname.empty() && !d.revlstname.empty() && d.revlstname != d.lstname)
            t.write(at + "list/" + d.revlstname, lstbuild(lst));
    }
    if (d.writeidx) {
        t.write(at + "index/" + d.idxname, idxbuild(entries(keys), d.geom));
        if (!d.revidxname.empty())
            t.write(at + "index/" + d.revidxname, idxbuild(entries(revkeys), d.geom));
    }
    if (d.spelling) {
        spellkeys sk(d.geom);
        // Within this loop, at is a text position that hides the directory prefix of the same
        // name; after the loop at is the prefix again.
        for (size_t i = 0; i < lst.size(); i++) {
            const auto n = static_cast<uint32_t>(i + 1);
            // Where the record's entry begins, as the list gives it.
            const textpos at = lst[i].kanjipage == -1
                                   ? b.pos[i]
                                   : textpos{static_cast<uint32_t>(lst[i].kanjipage), 0};
            // The entry's text is used only when addhead returns false for the headword.
            if (!sk.addhead(lst[i].head, n, at)) sk.add(b.texts[i], n, at);
        }
        idxmemout m;
        if (!sk.build(m)) throw std::invalid_argument("the spelling index does not fit");
        t.write(at + "index/" + spelltab.idxname, m.bytes);
    }
    for (const auto &[n, names] : d.tables)
        t.write(at + "data/dhlink0" + std::to_string(n) + ".tbl", dhlinkbuild(names));
    for (const std::string &m : d.media)
        t.write(at + m, "media\n");
    return b;
}
