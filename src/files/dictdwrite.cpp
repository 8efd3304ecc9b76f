// dictd writer. The files of the directory:
//
// NAME.index    one line a headword: WORD TAB OFFSET TAB LENGTH LF, WORD as
//               dictdword makes it, OFFSET and LENGTH of its text in the data
//               in dictdnumber's digits; the lines in the order of WORD's
//               bytes (unsigned), then of OFFSET
// NAME.dict.dz  the texts one after another, as dictzip: first those of the
//               database's own headwords, each its headword's line and then
//               its value indented: 00-database-short (the title),
//               00-database-info (the description), 00-database-url,
//               00-database-utf8 and 00-database-allchars (the headwords are
//               UTF-8 and compared whole, not only their letters); then each
//               entry's text, under its reading and each written form
//
// dictd lowercases every query, so a headword with a capital would never be
// found; multimedia files have no place in the format and are dropped.
#include "files/dictdwrite.h"

#include <algorithm>

namespace {

// The index's digits, 0 to 63.
constexpr char dictddigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The lowercase of a Unicode value, as the C library's towlower has it in a
// UTF-8 locale for the alphabets a Japanese dictionary's text holds.
uint32_t lowerof(uint32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
    if (c >= 0x100 && c <= 0x17F) {
        if (c == 0x130) return 'i';
        if (c == 0x178) return 0xFF;
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return c & 1 ? c + 1 : c;
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return c & 1 ? c : c + 1;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c == 0x386) return 0x3AC;
    if (c >= 0x388 && c <= 0x38A) return c + 37;
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return c + 63;
    if (c == 0x3CF) return 0x3D7;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // The signs that are letters: ohm, kelvin, angstrom, turned F.
    if (c == 0x2126) return 0x3C9;
    if (c == 0x212A) return 'k';
    if (c == 0x212B) return 0xE5;
    if (c == 0x2132) return 0x214E;
    if (c >= 0x2160 && c <= 0x216F) return c + 16;
    if (c == 0x2183) return 0x2184;
    if (c >= 0x24B6 && c <= 0x24CF) return c + 26;
    if (c >= 0xFF21 && c <= 0xFF3A) return c + 32;
    return c;
}

void pututf8(uint32_t c, std::string &out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The database's own headwords and their values.
std::string special(const char *word, std::string_view value) {
    std::string out = std::string(word) + "\n";
    while (!value.empty() && value.back() == '\n')
        value.remove_suffix(1);
    for (size_t at = 0; at < value.size();) {
        size_t nl = value.find('\n', at);
        if (nl == std::string_view::npos) nl = value.size();
        out += "    ";
        out += value.substr(at, nl - at);
        out += '\n';
        at = nl + 1;
    }
    return out;
}

} // namespace

namespace {

// Whether lowercasing leaves w as it is: every byte ASCII but a capital or
// a blank that becomes a space, a continuation byte, or the lead of a
// character from U+3000 to U+9FFF (kana and kanji, which have no case).
bool caseless(std::string_view w) {
    for (const char ch : w) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80 ? (b >= 'A' && b <= 'Z') || b == '\t' || b == '\n' || b == '\r'
                     : b >= 0xC0 && (b < 0xE3 || b > 0xE9))
            return false;
    }
    return true;
}

} // namespace

std::string dictdword(std::string_view w) {
    if (caseless(w)) return std::string(w);
    std::string out;
    out.reserve(w.size());
    const auto *p = reinterpret_cast<const unsigned char *>(w.data());
    const size_t n = w.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        size_t len = b < 0x80                ? 1
                     : b >= 0xC2 && b < 0xE0 ? 2
                     : b >= 0xE0 && b < 0xF0 ? 3
                     : b >= 0xF0 && b < 0xF5 ? 4
                                             : 0;
        uint32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        for (size_t k = 1; k < len; k++) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
                len = 0;
                break;
            }
            c = c << 6 | (p[i + k] & 0x3F);
        }
        if (len == 0) {
            // Not UTF-8: the byte as it is.
            out += char(b);
            i++;
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
        pututf8(lowerof(c), out);
        i += len;
    }
    return out;
}

std::string dictdnumber(uint64_t v) {
    std::string out;
    do {
        out += dictddigits[v & 63];
        v >>= 6;
    } while (v);
    std::reverse(out.begin(), out.end());
    return out;
}

std::string dictdwriter::file(const std::string &name) const {
    return dir_.path() + "/" + name;
}

namespace {

// Eight bytes of a word from at on, big-endian, zeros after a shorter word.
uint64_t headof(std::string_view w, size_t at) {
    uint64_t h = 0;
    for (size_t i = at; i < at + 8; i++)
        h = h << 8 | (i < w.size() ? static_cast<unsigned char>(w[i]) : 0);
    return h;
}

} // namespace

void dictdwriter::addline(std::string_view word, uint64_t offset, uint64_t size) {
    lines_.push_back({{headof(word, 0), headof(word, 8)},
                      offset,
                      size,
                      uint32_t(words_.size()),
                      uint32_t(word.size())});
    words_ += word;
}

bool dictdwriter::add(const std::string &word, std::string_view text) {
    addline(word, data_.size(), text.size());
    if (!data_.write(text)) {
        return fail(data_.failure());
    }
    return true;
}

bool dictdwriter::begin(const std::string &path, const exportinfo &info) {
    if (begun_) return false;
    begun_ = true;
    path_ = dirpath(path);
    name_ = filesname(path_, info);
    if (!exportname(name_)) return fail(exporterror::unsafename, name_);
    if (!dir_.create(path_)) return sysfail(path_);
    showas(dir_.path(), path_);
    if (!data_.create(file(name_ + ".dict.dz"), name_ + ".dict", path_)) {
        return fail(data_.failure());
    }
    std::string title = info.title;
    std::replace(title.begin(), title.end(), '\n', ' ');
    const bool ok = add("00-database-short", special("00-database-short", title)) &&
                    add("00-database-info", special("00-database-info", info.description)) &&
                    add("00-database-url", special("00-database-url", info.url)) &&
                    add("00-database-utf8", special("00-database-utf8", "")) &&
                    add("00-database-allchars", special("00-database-allchars", ""));
    own_ = lines_.size();
    return ok;
}

bool dictdwriter::entry(const exportentry &e) {
    if (failed() || !begun_) return false;
    exportintr();
    const uint64_t at = data_.size();
    if (!data_.write(e.text)) {
        return fail(data_.failure());
    }
    heads_.clear();
    auto word = [&](std::string_view w) {
        std::string k = dictdword(w);
        if (!k.empty() && std::find(heads_.begin(), heads_.end(), k) == heads_.end())
            heads_.push_back(std::move(k));
    };
    word(e.head.reading);
    for (const std::string &f : e.head.forms)
        word(f);
    for (const std::string &w : heads_)
        addline(w, at, e.text.size());
    counts_.dropped += e.media.size();
    counts_.entries++;
    return true;
}

bool dictdwriter::kanji(const exportkanji &) {
    if (failed() || !begun_) return false;
    exportintr();
    counts_.dropped++;
    return true;
}

bool dictdwriter::commit() {
    if (failed() || !begun_) return false;
    std::sort(lines_.begin(), lines_.end(), [this](const line &a, const line &b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        if (a.len > 16 || b.len > 16)
            if (const int c = word(a)
                                  .substr(std::min<size_t>(16, a.len))
                                  .compare(word(b).substr(std::min<size_t>(16, b.len)));
                c != 0)
                return c < 0;
        return a.offset < b.offset;
    });
    exportintr();
    const std::string index = file(name_ + ".index");
    wfile w;
    if (!w.create(index)) return sysfail(index);
    std::string l;
    auto number = [&](uint64_t v) {
        char digits[16];
        size_t n = 0;
        do {
            digits[n++] = dictddigits[v & 63];
            v >>= 6;
        } while (v);
        while (n)
            l += digits[--n];
    };
    for (const line &x : lines_) {
        l.assign(word(x));
        l += '\t';
        number(x.offset);
        l += '\t';
        number(x.size);
        l += '\n';
        if (!w.write(l)) return sysfail(index);
    }
    counts_.terms = lines_.size() - own_;
    if (!w.commit()) return sysfail(index);
    if (!data_.commit()) {
        return fail(data_.failure());
    }
    if (!dir_.commit()) return sysfail(path_);
    return true;
}
