// The rules the export writers share: headword lines in UTF-8, the
// part-of-speech marks of a text, the names of files inside an export.
// The sources' narrow literals are Shift-JIS, so the UTF-8 characters here
// are spelled as bytes.
#include "files/exportrec.h"

#include <algorithm>
#include <cstring>

#include "base/fileio.h"
#include "base/sysio.h"
#include "base/wfile.h"
#include "base/workqueue.h"
#include "text/intr.h"

namespace {

constexpr std::string_view openbracket = "\xe3\x80\x90";  // 【
constexpr std::string_view closebracket = "\xe3\x80\x91"; // 】
constexpr std::string_view dot = "\xe3\x83\xbb";          // ・
constexpr std::string_view widespace = "\xe3\x80\x80";    // the ideographic space

// s without the blanks (ASCII and ideographic) at either end.
std::string_view trim(std::string_view s) {
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        else if (s.substr(0, widespace.size()) == widespace)
            s.remove_prefix(widespace.size());
        else
            break;
    }
    for (;;) {
        if (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
            s.remove_suffix(1);
        else if (s.size() >= widespace.size() && s.substr(s.size() - widespace.size()) == widespace)
            s.remove_suffix(widespace.size());
        else
            break;
    }
    return s;
}

// The first of the bytes a, b and c in s from from on; npos when none is
// there (find_first_of asks the set once per byte).
size_t findany(std::string_view s, size_t from, char a, char b, char c) {
    for (size_t i = from; i < s.size(); i++)
        if (s[i] == a || s[i] == b || s[i] == c) return i;
    return std::string_view::npos;
}

// The first c (a character of three bytes) in s from from on; npos when
// none is there. Looked for by its last byte: its first (E3) begins nearly
// every kana and kanji, which string_view::find would stop at one by one.
size_t findchar(std::string_view s, std::string_view c, size_t from = 0) {
    for (size_t i = from + 2; i < s.size(); i++) {
        const void *hit = std::memchr(s.data() + i, c[2], s.size() - i);
        if (!hit) break;
        i = size_t(static_cast<const char *>(hit) - s.data());
        if (s[i - 1] == c[1] && s[i - 2] == c[0]) return i - 2;
    }
    return std::string_view::npos;
}

void addform(exporthead &h, std::string_view f) {
    f = trim(f);
    if (f.empty()) return;
    if (std::find(h.forms.begin(), h.forms.end(), f) != h.forms.end()) return;
    h.forms.emplace_back(f);
}

// The rule of one tag of a mark, or 0.
unsigned ruleof(std::string_view t) {
    auto is = [&](std::string_view name) {
        return t == name || (t.size() > name.size() && t.substr(0, name.size()) == name &&
                             t[name.size()] == '-');
    };
    if (is("v1")) return rulev1;
    // v5, or with its ending: v5r, v5k-s, v5aru, v5r-i, v5u-s.
    if (t == "v5" || (t.size() > 2 && t.substr(0, 2) == "v5" && t[2] >= 'a' && t[2] <= 'z'))
        return rulev5;
    if (is("vs")) return rulevs;
    if (t == "vk") return rulevk;
    if (t == "adj-i" || t == "adj-ix") return ruleadji;
    return 0;
}

} // namespace

bool exportwriter::fail(exporterror kind, const std::string &path, std::string why) {
    if (failed()) return false;
    fail_ = {kind, path, std::move(why)};
    const size_t n = tmp_.size();
    if (n && path.compare(0, n, tmp_) == 0 && (path.size() == n || path[n] == '/'))
        fail_.path = final_ + path.substr(n);
    discard();
    return false;
}

bool exportwriter::sysfail(const std::string &path) {
    return fail(exporterror::system, path, syserrtext());
}

exporthead parsehead(std::string_view line) {
    line = line.substr(0, findany(line, 0, '\r', '\n', '\n'));
    exporthead h;
    const size_t open = findchar(line, openbracket);
    if (open == std::string_view::npos) {
        addform(h, line);
        return h;
    }
    h.reading = trim(line.substr(0, open));
    std::string_view in = line.substr(open + openbracket.size());
    in = in.substr(0, findchar(in, closebracket));
    for (size_t at = 0;;) {
        const size_t next = findchar(in, dot, at);
        addform(h, in.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) break;
        at = next + dot.size();
    }
    return h;
}

unsigned exportrules(std::string_view text) {
    unsigned rules = 0;
    for (size_t open = text.find('('); open != std::string_view::npos;
         open = text.find('(', open + 1)) {
        const size_t close = findany(text, open + 1, '(', ')', '\n');
        if (close == std::string_view::npos || text[close] != ')') continue;
        const std::string_view in = text.substr(open + 1, close - open - 1);
        for (size_t at = 0; at <= in.size();) {
            size_t comma = in.find(',', at);
            if (comma == std::string_view::npos) comma = in.size();
            rules |= ruleof(trim(in.substr(at, comma - at)));
            at = comma + 1;
        }
    }
    return rules;
}

std::string rulenames(unsigned rules) {
    static const struct {
        unsigned bit;
        const char *name;
    } names[] = {
        {rulev1, "v1"}, {rulev5, "v5"}, {rulevs, "vs"}, {rulevk, "vk"}, {ruleadji, "adj-i"}};
    std::string out;
    for (const auto &n : names)
        if (rules & n.bit) {
            if (!out.empty()) out += ' ';
            out += n.name;
        }
    return out;
}

bool exportname(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_'))
            return false;
    return true;
}

std::string medianame(const exportmedia &m) {
    if (m.kind < 0 || m.kind >= linkkindcount) return {};
    const size_t sep = syslastsep(m.path);
    const std::string_view base =
        std::string_view(m.path).substr(sep == std::string::npos ? 0 : sep + 1);
    if (!exportname(base)) return {};
    const std::string_view dir = linkkinds[m.kind].dir;
    return std::string(dir.substr(dir.rfind('/') + 1)) + "/" + std::string(base);
}

std::string dirpath(const std::string &path) {
    std::string p = path;
    while (p.size() > 1 && syslastsep(p) == p.size() - 1)
        p.pop_back();
    return p;
}

std::string filesname(const std::string &dir, const exportinfo &info) {
    if (!info.name.empty()) return info.name;
    const std::string p = dirpath(dir);
    const size_t sep = syslastsep(p);
    std::string base = p.substr(sep == std::string::npos ? 0 : sep + 1);
    return exportname(base) ? base : "dictionary";
}

bool readblocks(const std::string &path, const std::function<bool(std::string_view)> &fn) {
    rofile f;
    if (!f.open(path.c_str()) || f.size() < 0) return false;
    const uint64_t size = uint64_t(f.size());
    std::string buf(size_t(std::min<uint64_t>(size, 1 << 16)), '\0');
    for (uint64_t at = 0; at < size;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), size - at));
        if (!f.readat(at, buf.data(), n) || !fn(std::string_view(buf.data(), n))) return false;
        at += n;
    }
    return true;
}

void exportintr() {
    if (!intrpending) return;
    stopworkers();
    droptemps();
    intrcheck();
}
