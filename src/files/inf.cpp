// INF reader: per-page tables describing the DAT page of the same number, a
// one-page cache, the link lookup of the multimedia display, the header
// lines of -zh and the -zi page dump.
//
// File layout (32-bit little-endian fields; details in infformat.h):
// OFFSET             SIZE    DESCRIPTION
//      0                8    N, the number of pages; a word not used
// 8 + 8 * (p - 1)       8    page p: file offset and length (at most 65535)
// anywhere         length    page p's data: a 48-byte page header of table
//                            addresses (absolute) and sizes, then the tables:
//                            character attributes (12-byte records), links
//                            (20), headword information (12), headword data (264)
//
// A page's directory entry comes from the file's window and the page itself
// is seen in the mapping of the file (or read into the page buffer). A file
// too short for its directory or its last page is damaged (said at open),
// and so is one that another page runs past the end of (said when read).
//
// The page header and the tables come from the file as they are: a header
// word beyond the page's length reads as 0, and a table whose address or
// size puts it outside the loaded page (or before its start) is not looked at.
#include "files/inf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byteorder.h"
#include "base/message.h"
#include "files/dat.h"
#include "files/infformat.h"
#include "files/reader.h"
#include "text/codes.h"
#include "text/output.h"

struct infstate {
    dictfile f;
    uint32_t count = 0; // N
    pagecache cache;
};

template class readerof<infstate>;

namespace {

const unsigned char *pagedata(const infstate &st) {
    return reinterpret_cast<const unsigned char *>(st.cache.at);
}

// A page-header word of the loaded page; 0 where the page is too short for it.
uint32_t hdrword(const infstate &st, size_t at) {
    return at + 4 <= st.cache.len ? get32le(pagedata(st) + at) : 0;
}

// A table of the loaded page as its header describes it.
struct tableview {
    uint32_t size = 0;
    bool inside = false; // the whole table lies within the page
    const unsigned char *base = nullptr;
    uint32_t count = 0;
    const unsigned char *rec(uint32_t i, size_t recsize) const {
        return base + size_t(i) * recsize;
    }
};

tableview tableof(const infstate &st, const inftable &t) {
    tableview v;
    const uint32_t addr = hdrword(st, t.addrat);
    v.size = hdrword(st, t.sizeat);
    if (!st.cache.loaded || addr < st.cache.offset) return v;
    const uint64_t rel = addr - st.cache.offset;
    if (rel + v.size > st.cache.len) return v;
    v.inside = true;
    v.base = pagedata(st) + rel;
    v.count = static_cast<uint32_t>(v.size / t.recsize);
    return v;
}

// Cuts a lead byte whose second byte is missing, so that the text printed
// after it is not taken for that second byte.
std::string_view wholechars(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x81)
            i++;
        else if (i + 1 < s.size())
            i += 2;
        else
            break;
    }
    return s.substr(0, i);
}

// Bytes pos .. pos + len - 1 of the loaded DAT page, as far as the page
// data goes (and up to a NUL, where a message would end anyway).
std::string_view datspan(const datreader &dat, uint32_t pos, uint32_t len) {
    const char *data = datgetpage(dat);
    const uint32_t datlen = datgetlen(dat);
    if (!data || pos >= datlen) return ""; // never a null pointer for "%.*s"
    const size_t n = std::min<uint64_t>(len, datlen - pos);
    return wholechars({data + pos, strnlen(data + pos, n)});
}

// Attribute codes are told apart by their low 16 bits.
const char *attrname(uint32_t code) {
    static const struct {
        uint16_t code;
        const char *name;
    } names[] = {{1, "大"}, {2, "青"}, {3, "赤"}, {5, "緑"}, {100, "小"}, {102, "小青"}};
    for (const auto &n : names)
        if (n.code == (code & 0xFFFF)) return n.name;
    return "不明";
}

// The labelled page-header fields in the order the dump shows them.
struct headerfield {
    size_t at;
    const char *fmt;
};
const headerfield headerfields[] = {
    {infphextra, "      付帯情報表アドレス: %08lx\n"},
    {infattrtab.addrat, "      文字属性表アドレス: %08lx\n"},
    {infattrtab.sizeat, "        文字属性表サイズ: %08lx\n"},
    {inflinktab.addrat, "    リンク情報表アドレス: %08lx\n"},
    {inflinktab.sizeat, "      リンク情報表サイズ: %08lx\n"},
    {infheadtab.addrat, "    見出し情報表アドレス: %08lx\n"},
    {infheadtab.sizeat, "      見出し情報表サイズ: %08lx\n"},
    {infphdata, "        データ表アドレス: %08lx\n"},
    {infhdatatab.addrat, "  見出しデータ表アドレス: %08lx\n"},
    {infhdatatab.sizeat, "    見出しデータ表サイズ: %08lx\n"},
};

const char *label(const unsigned char *p) {
    return reinterpret_cast<const char *>(p);
}

void dumpattrs(const infstate &st, const datreader &dat) {
    const tableview t = tableof(st, infattrtab);
    if (t.size == 0 || !t.inside) return;
    putmsg("《文字属性表》\n");
    putmsg("  本文位置 --長さ-- --属性--\n");
    for (uint32_t i = 0; i < t.count; i++) {
        const unsigned char *r = t.rec(i, infattrtab.recsize);
        const uint32_t pos = get32le(r + infattrpos), len = get32le(r + infattrlen);
        const uint32_t code = get32le(r + infattrcode);
        const std::string_view span = datspan(dat, pos, len);
        putmsgf("  %08lx %08lx %08lx  \"%-.*s\"(%s)\n", static_cast<unsigned long>(pos),
                static_cast<unsigned long>(len), static_cast<unsigned long>(code),
                static_cast<int>(span.size()), span.data(), attrname(code));
    }
    putmsg("\n");
}

void dumplinks(const infstate &st, const datreader &dat) {
    const tableview t = tableof(st, inflinktab);
    if (t.size == 0 || !t.inside) return;
    putmsg("《リンク情報表》\n");
    putmsg("  本文位置 --長さ-- -タイプ- リンク先 要素番号\n");
    for (uint32_t i = 0; i < t.count; i++) {
        const unsigned char *r = t.rec(i, inflinktab.recsize);
        const uint32_t pos = get32le(r + inflinkpos), len = get32le(r + inflinklen);
        const std::string_view span = datspan(dat, pos, len);
        putmsgf("  %08lx %08lx %08lx %08lx \"%-4.4s\"  \"%-.*s\"\n",
                static_cast<unsigned long>(pos), static_cast<unsigned long>(len),
                static_cast<unsigned long>(get32le(r + inflinktype)),
                static_cast<unsigned long>(get32le(r + inflinktarget)), label(r + inflinklabel),
                static_cast<int>(span.size()), span.data());
    }
    putmsg("\n");
}

void dumpheads(const infstate &st) {
    const tableview t = tableof(st, infheadtab);
    if (t.size == 0 || !t.inside) return;
    const tableview d = tableof(st, infhdatatab);
    const uint32_t ndata = d.inside ? d.count : 0;
    putmsg("《見出し情報・見出しデータ表》\n");
    putmsg(ndata > 0 ? "  -番号- 本文位置 --長さ-- 見出し\n" : "  -番号- 本文位置 --長さ--\n");
    for (uint32_t i = 0; i < t.count; i++) {
        const unsigned char *r = t.rec(i, infheadtab.recsize);
        std::string line = msgfmt("  \"%-4.4s\" %08lx %08lx", label(r + infheadlabel),
                                  static_cast<unsigned long>(get32le(r + infheadpos)),
                                  static_cast<unsigned long>(get32le(r + infheadlen)));
        if (i < ndata) {
            const char *text = label(d.rec(i, infhdatatab.recsize) + infhdatatext);
            line += ' ';
            line += wholechars({text, strnlen(text, infhdatatextlen)});
        }
        line += '\n';
        putmsg(line.c_str());
    }
    putmsg("\n");
}

} // namespace

int infopen(infreader &r, const char *path) {
    infstate &st = r.state();
    if (st.f.isopen()) return -1;
    unsigned char hdr[infhdrlen];
    if (readeropen(st.f, path, "INF", hdr, sizeof hdr, r.msgs, r.mapnow) != 0) return -1;
    if (!pagealloc(st.cache, infmaxpage)) {
        readernomemory(r.msgs);
        readerreset(st);
        return -1;
    }
    st.count = get32le(hdr);
    readerpages(st.f, st.count, infdirpos(st.count));
    return 0;
}

int infclose(infreader &r) {
    return readerclose(r.state());
}

bool infisopen(const infreader &r) {
    return r.state().f.isopen();
}

int infhead(infreader &r) {
    const infstate &st = r.state();
    if (!st.f.isopen()) return -1;
    putmsg("《INFヘッダー情報》\n");
    putmsgf("   INFファイル名: %s\n", dispname(st.f.path.c_str()).c_str());
    putmsgf("   INFページ総数: %lu\n", static_cast<unsigned long>(st.count));
    putmsg("\n");
    return 0;
}

int infpage(infreader &r, uint32_t page) {
    infstate &st = r.state();
    return pageload(st.f, st.cache, page, st.count, infdirpos(page), infmaxpage, true);
}

int infdump(infreader &r, datreader &dat, uint32_t first, uint32_t last) {
    const infstate &st = r.state();
    if (!st.f.isopen()) return -1;
    // Wide counting, so that a last page of 0xFFFFFFFF cannot wrap around.
    for (uint64_t p = first; p <= last; p++) {
        const auto page = static_cast<uint32_t>(p);
        if (infpage(r, page) != 0 || datpage(dat, page) != 0) return -1;
        putmsg("《INFページダンプ》\n");
        putmsgf("   INFページ番号: %ld\n", static_cast<long>(page));
        putmsgf("     INFページ長: %ld\n", static_cast<long>(st.cache.len));
        putmsg("\n");
        putmsg("《INFページヘッダー情報》\n");
        for (const headerfield &f : headerfields)
            putmsgf(f.fmt, static_cast<unsigned long>(hdrword(st, f.at)));
        putmsg("\n");
        dumpattrs(st, dat);
        dumplinks(st, dat);
        dumpheads(st);
    }
    return 0;
}

int inffindlink(const infreader &r, uint32_t pos, inflink &out) {
    const tableview t = tableof(r.state(), inflinktab);
    if (!t.inside) return -1;
    for (uint32_t i = 0; i < t.count; i++) {
        const unsigned char *r = t.rec(i, inflinktab.recsize);
        if (get32le(r + inflinkpos) != pos) continue;
        out.pos = pos;
        out.len = get32le(r + inflinklen);
        out.type = get32le(r + inflinktype);
        out.target = get32le(r + inflinktarget);
        std::memcpy(out.label, r + inflinklabel, inflabellen);
        return 0;
    }
    return -1;
}
