// StarDict writer. The files of the directory:
//
// NAME.ifo      text, one "key=value" a line after the first line
//               "StarDict's dict ifo file": version=3.0.0, bookname, wordcount,
//               synwordcount, idxfilesize, sametypesequence (m: the texts are
//               plain UTF-8; h: HTML), description (lines joined by <br>),
//               website
// NAME.idx      the words in stardictcmp order, each:
//               OFFSET  SIZE  DESCRIPTION
//               0       n     the word: UTF-8, 1 to 255 bytes
//               n       1     NUL
//               n + 1   4     where its text begins in the data (big-endian)
//               n + 5   4     the text's length in bytes (big-endian)
// NAME.syn      the other words of the same texts, in the same order, each:
//               the word, NUL, and the number (from 0, big-endian, 4 bytes)
//               of the index word whose text it shares
// NAME.dict.dz  the texts one after another, without separators, as dictzip
// res/DIR/NAME  the multimedia files (exportrec.h's medianame), for the
//               HTML texts' <img src> and <a href>
//
// A word of several entries (はし of 橋 and 箸) names one text that holds
// all of theirs, since a reader shows one text per word: each distinct set
// of entries that a word names has a text (an entry's own, or one made of
// its entries' texts, written after them), every word is listed once, in
// the index for the first word of its text and in the synonyms for the
// others.
#include "files/stardictwrite.h"

#include <algorithm>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "files/picture.h"

namespace {

constexpr const char *magic = "StarDict's dict ifo file";

unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// A word cut to the index's room, at a character's end.
std::string_view wordroom(std::string_view w) {
    if (w.size() <= stardictmaxword) return w;
    size_t n = stardictmaxword;
    while (n > 0 && (static_cast<unsigned char>(w[n]) & 0xC0) == 0x80)
        n--;
    return w.substr(0, n);
}

std::string html(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string_view untrailed(std::string_view s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A value of the .ifo: one line.
std::string ifovalue(std::string_view s, const char *newline) {
    std::string out;
    for (char c : untrailed(s)) {
        if (c == '\n')
            out += newline;
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Eight bytes of a word from at on as stardictcmp compares them (ASCII
// letters in lowercase), big-endian, zeros after a shorter word: numbers
// that order as the words do, but for words that share all the bytes.
uint64_t headof(std::string_view w, size_t at) {
    uint64_t h = 0;
    for (size_t i = at; i < at + 8; i++)
        h = h << 8 | (i < w.size() ? lower(static_cast<unsigned char>(w[i])) : 0);
    return h;
}

void put32(std::string &out, uint32_t v) {
    char b[4];
    put32be(b, v);
    out.append(b, 4);
}

} // namespace

namespace {

// stardictcmp of two words whose first from bytes compare equal.
int cmpfrom(std::string_view a, std::string_view b, size_t from) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = from; i < n; i++) {
        const unsigned char x = lower(static_cast<unsigned char>(a[i]));
        const unsigned char y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int stardictcmp(std::string_view a, std::string_view b) {
    return cmpfrom(a, b, 0);
}

std::string stardictwriter::file(const std::string &name) const {
    return dir_.path() + "/" + name;
}

bool stardictwriter::begin(const std::string &path, const exportinfo &info) {
    if (begun_) return false;
    begun_ = true;
    path_ = dirpath(path);
    name_ = filesname(path_, info);
    if (!exportname(name_)) return fail(exporterror::unsafename, name_);
    title_ = ifovalue(info.title, " ");
    description_ = ifovalue(info.description, "<br>");
    url_ = ifovalue(info.url, " ");
    html_ = info.media;
    if (!dir_.create(path_)) return sysfail(path_);
    showas(dir_.path(), path_);
    if (!data_.create(file(name_ + ".dict.dz"), name_ + ".dict", path_)) {
        return fail(data_.failure());
    }
    return true;
}

bool stardictwriter::copymedia(const std::string &path, const std::string &name, bool &picture) {
    if (auto it = stored_.find(name); it != stored_.end()) {
        picture = it->second;
        return true;
    }
    const std::string to = file("res/" + name);
    if (!makedirs(dirof(to))) return sysfail(to);
    wfile out;
    if (!out.create(to)) return sysfail(to);
    bool wrote = true, first = true;
    picture = false;
    const bool read = readblocks(path, [&](std::string_view b) {
        if (first) picture = pictype(b).has_value();
        first = false;
        return wrote = out.write(b.data(), b.size());
    });
    if (!read) return sysfail(wrote ? path : to);
    if (!out.commit()) return sysfail(to);
    stored_.emplace(name, picture);
    counts_.media++;
    return true;
}

bool stardictwriter::entry(const exportentry &e) {
    if (failed() || !begun_) return false;
    exportintr();
    const uint32_t n = static_cast<uint32_t>(blocks_.size());
    std::string text;
    if (!html_) {
        text = untrailed(e.text);
        counts_.dropped += e.media.size();
    } else {
        std::string_view rest = untrailed(e.text);
        for (;;) {
            const size_t nl = rest.find('\n');
            text += html(rest.substr(0, nl));
            if (nl == std::string_view::npos) break;
            text += "<br>";
            rest.remove_prefix(nl + 1);
        }
        for (const exportmedia &m : e.media) {
            const std::string name = medianame(m);
            if (name.empty()) return fail(exporterror::unsafename, m.path);
            bool picture = false;
            if (!copymedia(m.path, name, picture)) return false;
            const std::string base = name.substr(name.find('/') + 1);
            text += picture ? "<br><img src=\"" + html(name) + "\">"
                            : "<br><a href=\"" + html(name) + "\">" + html(base) + "</a>";
        }
    }
    blocks_.push_back({data_.size(), static_cast<uint32_t>(text.size())});
    if (!data_.write(text)) {
        return fail(data_.failure());
    }
    auto add = [&](std::string_view w) {
        if (w.empty() || w.find('\0') != std::string_view::npos) return;
        const std::string_view cut = wordroom(w);
        keys_.push_back(
            {{headof(cut, 0), headof(cut, 8)}, uint32_t(words_.size()), uint32_t(cut.size()), n});
        words_ += cut;
    };
    add(e.head.reading);
    for (const std::string &f : e.head.forms)
        add(f);
    counts_.entries++;
    return true;
}

bool stardictwriter::kanji(const exportkanji &) {
    if (failed() || !begun_) return false;
    exportintr();
    counts_.dropped++;
    return true;
}

bool stardictwriter::writefile(const std::string &name, const std::string &bytes) {
    wfile w;
    if (!w.create(file(name)) || !w.write(bytes) || !w.commit()) return sysfail(file(name));
    return true;
}

// Each word's text: the entry's own when it names one entry, else the text
// made of its entries' texts, written after all the others. The keys are
// sorted in the index's order first (stardictcmp, then the entry), so that
// the same words lie together; each key then names its word's text.
bool stardictwriter::mergetexts(std::vector<key> &keys) {
    std::sort(keys.begin(), keys.end(), [this](const key &a, const key &b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        // The first sixteen bytes compare equal.
        if (const int c = cmpfrom(word(a), word(b), 16); c != 0) return c < 0;
        return a.entry < b.entry;
    });
    // The distinct sets of entries that words share, and the keys of each
    // word: [first, end) of keys.
    std::map<std::vector<uint32_t>, uint32_t> sets;
    struct group {
        size_t first, end;
        uint32_t set;
    };
    std::vector<group> groups;
    std::vector<uint32_t> set;
    size_t n = 0; // keys kept: one a word and entry
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].len == keys[i].len && word(keys[j]) == word(keys[i]))
            j++;
        set.clear();
        const size_t first = n;
        for (size_t k = i; k < j; k++)
            if (set.empty() || keys[k].entry != set.back()) {
                set.push_back(keys[k].entry);
                keys[n++] = keys[k];
            }
        if (set.size() > 1)
            groups.push_back({first, n, sets.emplace(set, uint32_t(sets.size())).first->second});
        i = j;
    }
    keys.resize(n);
    // The merged texts, made in the order of their first entries' texts,
    // which are read back nearly in file order.
    std::vector<const std::vector<uint32_t> *> bypos(sets.size());
    for (const auto &[entries, id] : sets)
        bypos[id] = &entries;
    std::vector<uint32_t> order(sets.size()), block(sets.size());
    for (uint32_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return bypos[a]->front() < bypos[b]->front(); });
    const std::string sep = html_ ? "<hr>" : "\n\n";
    std::string piece, text;
    for (uint32_t id : order) {
        exportintr();
        text.clear();
        for (uint32_t en : *bypos[id]) {
            if (!text.empty()) text += sep;
            if (!data_.readat(blocks_[en].offset, blocks_[en].size, piece)) {
                return fail(data_.failure());
            }
            text += piece;
        }
        if (text.size() > UINT32_MAX)
            return fail(exporterror::toolarge, file(name_ + ".dict.dz"),
                        "a text of more than 4 GiB");
        block[id] = uint32_t(blocks_.size());
        blocks_.push_back({data_.size(), uint32_t(text.size())});
        if (!data_.write(text)) {
            return fail(data_.failure());
        }
    }
    for (const group &g : groups)
        for (size_t k = g.first; k < g.end; k++)
            keys[k].entry = block[g.set];
    return true;
}

// The words in the index's order, each once: the first word of each text
// in the index, the others in the synonyms.
bool stardictwriter::writeindex(std::vector<key> &keys, uint64_t &idxsize) {
    if (!mergetexts(keys)) return false;
    if (data_.size() > UINT32_MAX)
        return fail(exporterror::toolarge, file(name_ + ".dict.dz"), "more than 4 GiB of text");
    std::vector<int64_t> item(blocks_.size(), -1);
    // Both written as they are made.
    wfile idx, syn;
    if (!idx.create(file(name_ + ".idx"))) return sysfail(file(name_ + ".idx"));
    if (!syn.create(file(name_ + ".syn"))) return sysfail(file(name_ + ".syn"));
    std::string rec;
    uint32_t items = 0;
    idxsize = 0;
    for (size_t i = 0; i < keys.size(); i++) {
        const key &w = keys[i];
        // A word's keys all name its text now: the first stands for them.
        if (i > 0 && keys[i - 1].len == w.len && word(keys[i - 1]) == word(w)) continue;
        rec.assign(word(w));
        rec += '\0';
        const bool first = item[w.entry] < 0;
        if (first) {
            item[w.entry] = items++;
            put32(rec, uint32_t(blocks_[w.entry].offset));
            put32(rec, blocks_[w.entry].size);
            idxsize += rec.size();
        } else {
            put32(rec, uint32_t(item[w.entry]));
            counts_.synonyms++;
        }
        if (!(first ? idx : syn).write(rec))
            return sysfail(file(name_ + (first ? ".idx" : ".syn")));
    }
    counts_.terms = items;
    std::vector<key>().swap(keys);
    if (!idx.commit()) return sysfail(file(name_ + ".idx"));
    if (!syn.commit()) return sysfail(file(name_ + ".syn"));
    return true;
}

bool stardictwriter::commit() {
    if (failed() || !begun_) return false;
    uint64_t idxsize = 0;
    if (!writeindex(keys_, idxsize)) return false;
    std::string ifo = std::string(magic) + "\nversion=3.0.0\nbookname=" + title_ +
                      "\nwordcount=" + std::to_string(counts_.terms) +
                      "\nsynwordcount=" + std::to_string(counts_.synonyms) +
                      "\nidxfilesize=" + std::to_string(idxsize) +
                      "\nsametypesequence=" + (html_ ? "h" : "m") + "\n";
    if (!description_.empty()) ifo += "description=" + description_ + "\n";
    if (!url_.empty()) ifo += "website=" + url_ + "\n";
    if (!writefile(name_ + ".ifo", ifo)) return false;
    exportintr();
    if (!data_.commit()) {
        return fail(data_.failure());
    }
    if (!dir_.commit()) return sysfail(path_);
    return true;
}
