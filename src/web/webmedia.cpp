// The multimedia files the web page serves. A request names a link table
// (1 to 4) and NAME.EXT; it is answered only when that table has a record
// with the base name NAME, EXT is the extension of the table's kind, the
// file is found in the kind's directory along the dictionary path, and the
// file, its symbolic links resolved, lies inside a dictionary directory
// (itself resolved): the file as it was opened, whatever its name has come
// to stand for meanwhile. The names of a table are read once, when it is
// first asked about; the dictionary does not change while it is served.
// What has been read is kept for every request, behind a lock of its own.
#include "web/webmedia.h"

#include <array>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "base/catalogue.h"
#include "base/report.h"
#include "base/sysio.h"
#include "files/dhlink.h"
#include "files/dhlinkformat.h"
#include "text/output.h"

namespace {

struct mediastate {
    dirlist dirs;
    // The dictionary directories with their symbolic links resolved.
    std::vector<std::string> roots;
    // The base names of each link table, read on first use.
    std::array<std::optional<std::set<std::string>>, linktables + 1> names;
    // What each located link path stands for (none: not servable).
    std::map<std::string, std::optional<mediainfo>> bypath;
};
mediastate st;
std::mutex medialock; // over st

// The kind of a link table: its directory and extension (the kinds that
// share a table share both).
const linkkind *tablekind(int table) {
    for (const linkkind &k : linkkinds)
        if (k.table == table) return &k;
    return nullptr;
}

// Drops every message.
class quietsink final : public msgsink {
  public:
    void failure(const char *) override {}
};

// The records of a link table read at most: a disc's tables hold some
// thousands; a damaged file of any size costs no more than this.
constexpr uint32_t tablemax = 1u << 20;

// The base names of table t. Messages of the reader (a table that cannot
// be opened) are no answer to anyone here: they are dropped.
const std::set<std::string> &tablenames(int t) {
    std::optional<std::set<std::string>> &slot = st.names[t];
    if (slot) return *slot;
    slot.emplace();
    path_t p = findlinktable({st.dirs}, t);
    if (!p) return *slot;
    quietsink quiet;
    linkreader r(&quiet);
    if (linkopen(r, p->c_str()) == 0) {
        unsigned char rec[linkrecsize];
        for (uint32_t n = 1; n <= tablemax && linkread(r, n, rec) == 0; n++) {
            const char *base = reinterpret_cast<const char *>(rec);
            slot->emplace(base, strnlen(base, linknamelen));
        }
        linkclose(r);
    }
    return *slot;
}

// A base name that stays in its directory whatever the file system makes
// of it: no separator, no NUL, not "." or "..", no control character.
bool plainname(std::string_view n) {
    if (n.empty() || n.size() > linknamelen || n == "." || n == "..") return false;
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

bool inside(const std::string &real) {
    for (const std::string &root : st.roots)
        if (real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
            (root.back() == '/' || real[root.size()] == '/'))
            return true;
    return false;
}

std::string urlpart(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string_view exttype(std::string_view ext) {
    if (ext == "fif") return "image/fif";
    if (ext == "mov") return "video/quicktime";
    return "application/octet-stream";
}

// Table t's file: the checks, the opening and the facts. status 0: served.
mediafile resolve(int t, std::string_view file) {
    mediafile r;
    const linkkind *k = tablekind(t);
    if (!k) return r;
    const size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || file.substr(dot + 1) != k->ext) return r;
    const std::string base(file.substr(0, dot));
    if (!plainname(base) || !tablenames(t).count(base)) return r;
    const std::string name(file);
    path_t p = findfile(st.dirs, k->dir, name.c_str());
    if (!p) return r;
    const std::string real = sysrealpath(p->c_str());
    if (real.empty()) return r;
    r.status = 403;
    if (!inside(real)) return r;
    // The name may change between the look and the opening (a file swapped
    // for a link out of the dictionary): what is served is what was opened,
    // checked once it is open. A regular file only, not opened through a
    // link: a directory, FIFO, device or link under the resolved name is
    // refused, and so is a file that lies outside.
    auto f = std::make_shared<rofile>();
    std::string opened;
    if (!f->opennolink(real.c_str(), opened) || f->size() < 0 || !inside(opened)) return r;
    char head[picheadsize] = {};
    const size_t n = std::min<uint64_t>(sizeof head, static_cast<uint64_t>(f->size()));
    if (n > 0 && !f->readat(0, head, n)) return r;
    const auto pic = pictype(std::string_view(head, n));
    r.status = 200;
    r.file = std::move(f);
    r.info.url = "/media/";
    r.info.url += std::to_string(t);
    r.info.url += '/';
    r.info.url += urlpart(name);
    r.info.name = name;
    r.info.type = pic ? *pic : exttype(k->ext);
    r.info.inpage = pic.has_value();
    r.info.size = static_cast<uint64_t>(r.file->size());
    return r;
}

} // namespace

void mediaopen(const dirlist &dirs) {
    const std::lock_guard<std::mutex> lock(medialock);
    st = mediastate{};
    st.dirs = dirs;
    for (const std::string &d : dirs) {
        std::string real = sysrealpath(d.c_str());
        if (!real.empty()) st.roots.push_back(std::move(real));
    }
}

void mediaclose() {
    const std::lock_guard<std::mutex> lock(medialock);
    st = mediastate{};
}

const mediainfo *mediaforpath(const std::string &path) {
    const std::lock_guard<std::mutex> lock(medialock);
    auto it = st.bypath.find(path);
    if (it == st.bypath.end()) {
        std::optional<mediainfo> info;
        // The path ends in DIR/NAME.EXT of the kind that located it.
        for (int t = 1; t <= linktables && !info; t++) {
            const linkkind *k = tablekind(t);
            const std::string dir = std::string("/") + k->dir + "/";
            const size_t at = path.rfind(dir);
            if (at == std::string::npos) continue;
            const std::string file = path.substr(at + dir.size());
            if (file.find('/') != std::string::npos) continue;
            mediafile m = resolve(t, file);
            if (m.status == 200) info = m.info;
        }
        it = st.bypath.emplace(path, std::move(info)).first;
    }
    return it->second ? &*it->second : nullptr;
}

mediafile mediaget(std::string_view table, std::string_view file) {
    if (table.size() != 1 || table[0] < '1' || table[0] > '0' + linktables) return {};
    const std::lock_guard<std::mutex> lock(medialock);
    return resolve(table[0] - '0', file);
}
