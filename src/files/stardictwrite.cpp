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
std::string cutword(std::string_view w) {
    if (w.size() <= stardictmaxword) return std::string(w);
    size_t n = stardictmaxword;
    while (n > 0 && (static_cast<unsigned char>(w[n]) & 0xC0) == 0x80)
        n--;
    return std::string(w.substr(0, n));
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

void put32(std::string &out, uint32_t v) {
    char b[4];
    put32be(b, v);
    out.append(b, 4);
}

} // namespace

int stardictcmp(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; i++) {
        const unsigned char x = lower(static_cast<unsigned char>(a[i]));
        const unsigned char y = lower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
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
        if (!w.empty() && w.find('\0') == std::string_view::npos) keys_.push_back({cutword(w), n});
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

// The words grouped by the entries they name, each group's text made when
// it is new, then the index and the synonyms.
bool stardictwriter::writeindex(std::vector<key> &words, uint64_t &idxsize) {
    std::sort(words.begin(), words.end(), [](const key &a, const key &b) {
        return a.word != b.word ? a.word < b.word : a.entry < b.entry;
    });
    words.erase(std::unique(words.begin(), words.end(),
                            [](const key &a, const key &b) {
                                return a.word == b.word && a.entry == b.entry;
                            }),
                words.end());
    // Each word once, with its text: an entry's block, or a merged one.
    std::map<std::vector<uint32_t>, uint32_t> merged;
    std::vector<key> byword;
    byword.reserve(words.size());
    const std::string sep = html_ ? "<hr>" : "\n\n";
    std::string piece, text;
    for (size_t i = 0; i < words.size();) {
        exportintr();
        size_t j = i + 1;
        while (j < words.size() && words[j].word == words[i].word)
            j++;
        uint32_t b = words[i].entry;
        if (j - i > 1) {
            std::vector<uint32_t> set;
            for (size_t k = i; k < j; k++)
                set.push_back(words[k].entry);
            auto [it, added] = merged.emplace(set, uint32_t(blocks_.size()));
            if (added) {
                text.clear();
                for (uint32_t en : set) {
                    if (!text.empty()) text += sep;
                    if (!data_.readat(blocks_[en].offset, blocks_[en].size, piece)) {
                        return fail(data_.failure());
                    }
                    text += piece;
                }
                if (text.size() > UINT32_MAX)
                    return fail(exporterror::toolarge, file(name_ + ".dict.dz"),
                                "a text of more than 4 GiB");
                blocks_.push_back({data_.size(), uint32_t(text.size())});
                if (!data_.write(text)) {
                    return fail(data_.failure());
                }
            }
            b = it->second;
        }
        byword.push_back({std::move(words[i].word), b});
        i = j;
    }
    std::vector<key>().swap(words);
    if (data_.size() > UINT32_MAX)
        return fail(exporterror::toolarge, file(name_ + ".dict.dz"), "more than 4 GiB of text");

    std::sort(byword.begin(), byword.end(),
              [](const key &a, const key &b) { return stardictcmp(a.word, b.word) < 0; });
    std::vector<int64_t> item(blocks_.size(), -1);
    std::string idx, syn;
    uint32_t items = 0;
    for (const key &w : byword) {
        if (item[w.entry] < 0) {
            item[w.entry] = items++;
            idx += w.word;
            idx += '\0';
            put32(idx, uint32_t(blocks_[w.entry].offset));
            put32(idx, blocks_[w.entry].size);
        } else {
            syn += w.word;
            syn += '\0';
            put32(syn, uint32_t(item[w.entry]));
            counts_.synonyms++;
        }
    }
    counts_.terms = items;
    idxsize = idx.size();
    return writefile(name_ + ".idx", idx) && writefile(name_ + ".syn", syn);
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
