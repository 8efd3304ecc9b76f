// Suffix-match index builder (-f): every reading of the forward index
// reversed, sorted in byte order, and built into a new IDX file that shares
// the forward index's element-number table.
//
// Work-file line (work1.tmp, sorted into work2.tmp), one per leaf item of
// the forward index, in the system's text form:
// FIELD    CONTENT
// key      the reversed reading, each byte as "%02x"; empty for no reading
// ' '
// offset   the item's four list-offset bytes in file order, each "%02x"
// ' '
// count    the item's four count bytes likewise
// '\n'
// Byte-ordered lines are ordered by reversed reading as ustrncmp orders
// keys: two digits per byte keep the byte order, and the blank after a key
// sorts below every digit, so a reading that is a prefix of another comes
// first.
//
// The steps run alone pass the list on in those files. The whole build keeps
// it in memory instead, as the sort key of each line: the reversed reading,
// a NUL (below every byte of a reading, as the blank is below every digit)
// and the eight offset and count bytes. These strings order as their lines
// do, and above the memory budget the sort spills them to scratch files.
//
// The output (db110000.idx) is an IDX file (layout in idxformat.h): the
// forward index's 72 header bytes and its element-number table copied to
// the same offsets, the leaf level from the sorted list, the inner levels
// by the tree rule. Every file appears under its name only when complete;
// a lock file keeps a second build out of the directory meanwhile.
#include "commands/revidx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "base/wfile.h"
#include "commands/indexbuild.h"
#include "commands/itemreading.h"
#include "commands/revsort.h"
#include "files/dat.h"
#include "files/datformat.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/lst.h"
#include "text/fail.h"
#include "text/gaiji.h"
#include "text/intr.h"
#include "text/output.h"

namespace {

constexpr const char *work1 = "work1.tmp";
constexpr const char *work2 = "work2.tmp";
constexpr const char *lockname = "work.lock";

// Every byte the build holds at once: the sort's share is what the fixed
// buffers below leave of it.
constexpr size_t defaultbudget = size_t(32) << 20;
// The forward file read in pieces, the buffer of each file written, the
// buffer of a work file read.
constexpr size_t iochunk = 65536;
// The readers' page buffers (index page, text page, entry text) and the
// builder's strings of a reading (as read, reversed, as a sort key), each
// bounded by a text page.
constexpr size_t readerheld = 6 * (datmaxpage + 1);
// The last used slots of the leaf pages kept for the inner levels.
constexpr size_t leafkeep = size_t(1) << 20;

struct revstate {
    // The results of itemreading (kanaread) and revchars; they grow with
    // their text, so a reading of any length fits.
    std::string reading;
    std::string reversed;
    std::string text; // an entry's text, when the headword does not give the reading
    size_t budget = defaultbudget;
};
revstate st;

// At a safe point of a long loop: an interrupt first removes every file
// the build has not finished (exit runs no destructors), then ends the run.
void intrpoint() {
    if (!intrpending) return;
    droptemps();
    intrcheck();
}

// What the sort may hold: the budget less the build's fixed buffers.
size_t sortbudget(const idxlayout &l) {
    const size_t fixed = 3 * iochunk + 3 * size_t(l.pagesize) + readerheld + leafkeep;
    return st.budget > fixed ? st.budget - fixed : 0;
}

void putwritefail(const char *name) {
    putfailf("%s: 作業ファイル %s に書き込めません\n", progname, name);
}
void putsortfail() {
    putfailf("%s: ソートに失敗しました\n", progname);
}
// STEP1 could not read what the list is made from (a page of the forward
// index, a key's list, record or text); what was read says nothing of it.
void putlistfail() {
    putfailf("%s: 逆順キーリストの生成に失敗しました\n", progname);
}

// ---------------------------------------------------------------- STEP1

// The text reversed two bytes at a time into out (revchars' work).
void reverse(std::string_view text, std::string &out) {
    out.clear();
    size_t n = text.size();
    out.reserve(n);
    for (; n >= 2; n -= 2)
        out.append(text.data() + n - 2, 2);
    // An odd length leaves the first byte, which goes last.
    if (n == 1) out += text[0];
}

// The full reading behind a leaf item. A key that ends at least one
// character short of its field is the reading itself; one that fills it may
// have been cut, and the reading is taken again from the key's first
// element (commands/itemreading.h). False when the list, record or text
// cannot be read.
bool itemreading(readerset &rs, const idxlayout &l, const unsigned char *item, numlist &first,
                 std::string_view &reading) {
    if (l.keysize >= 2 && item[l.keysize - 2] == '\0') {
        const char *k = idxitemkey(item);
        reading = std::string_view(k, strnlen(k, l.keysize));
        return true;
    }
    if (idxnums(rs.idx, idxitemoffset(item, l), 1, first) != 0 || first.empty()) return false;
    if (recreading(rs.lst, rs.dat, first[0], st.reading, st.text) != 0) return false;
    reading = st.reading;
    return true;
}

// Receives each leaf item's reversed reading with the item; false when it
// cannot take it (a write failed).
class keysink {
  public:
    virtual bool put(std::string_view rev, const unsigned char *item) = 0;

  protected:
    ~keysink() = default;
};

// How the walk ended: every key given out, a failure said (the forward file,
// its pages, a key's reading), or a key that out refused (unsaid).
enum walkresult { walked, unreadable, refused };

// Every used item of the forward index's leaf level, in order, with its
// reversed reading. The leaf pages are read from the forward file a piece of
// several pages at a time.
walkresult walkkeys(readerset &rs, const idxlayout &l, keysink &out) {
    rofile fwd;
    if (!fwd.open(idxgetpath(rs.idx))) {
        putfailf("%s: インデックスファイル %s がオープンできません\n", progname,
                 idxgetpath(rs.idx));
        return unreadable;
    }
    // A file shorter than its header says (a copy cut short) has lost keys.
    const int64_t fwdsize = fwd.size();
    if (fwdsize < 0 || idxlevelpos(l, static_cast<int>(l.nlevels)) > uint64_t(fwdsize)) {
        putheaderfail();
        return unreadable;
    }
    const int leaf = static_cast<int>(l.nlevels) - 1;
    const uint32_t npages = l.levelpages[leaf];
    const uint32_t per = l.pagesize < iochunk ? uint32_t(iochunk / l.pagesize) : 1;
    std::vector<unsigned char> chunk(size_t(per) * l.pagesize);
    std::string rev;
    numlist first;
    std::string_view reading;
    for (uint32_t p = 0; p < npages; p += per) {
        const uint32_t n = npages - p < per ? npages - p : per;
        if (!fwd.readat(idxpagepos(l, leaf, p), chunk.data(), size_t(n) * l.pagesize)) {
            putlistfail();
            return unreadable;
        }
        for (uint32_t q = 0; q < n; q++) {
            const unsigned char *page = chunk.data() + size_t(q) * l.pagesize;
            for (uint32_t i = 0; i < l.pageitems; i++) {
                intrpoint();
                const unsigned char *item = idxslot(page, l, i);
                if (idxisempty(item)) break;
                if (!itemreading(rs, l, item, first, reading)) {
                    putlistfail();
                    return unreadable;
                }
                reverse(reading, rev);
                if (!out.put(rev, item + l.keysize)) return refused;
            }
        }
    }
    return walked;
}

// Two lower-case hexadecimal digits for each byte value.
struct hexdigits {
    char pair[256][2];
    constexpr hexdigits() : pair() {
        const char *d = "0123456789abcdef";
        for (int b = 0; b < 256; b++) {
            pair[b][0] = d[b >> 4];
            pair[b][1] = d[b & 15];
        }
    }
};
constexpr hexdigits hex;

char *puthex(char *out, const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++, out += 2)
        std::memcpy(out, hex.pair[p[i]], 2);
    return out;
}

// STEP1 run alone: the work-file lines into work1.tmp.
class linesink final : public keysink {
  public:
    explicit linesink(wfile &w) : w_(w) {}
    bool put(std::string_view rev, const unsigned char *item) override {
        line_.resize(2 * rev.size() + 19);
        char *p =
            puthex(line_.data(), reinterpret_cast<const unsigned char *>(rev.data()), rev.size());
        *p++ = ' ';
        p = puthex(p, item, 4);
        *p++ = ' ';
        p = puthex(p, item + 4, 4);
        *p = '\n';
        return w_.write(line_);
    }

  private:
    wfile &w_;
    std::string line_;
};

// The whole build: the sort keys into the sort.
class sortsink final : public keysink {
  public:
    explicit sortsink(recsort &s) : s_(s) {}
    bool put(std::string_view rev, const unsigned char *item) override {
        if (rev.size() + 9 > s_.maxlen()) throw std::bad_alloc(); // beyond the budget
        key_.assign(rev);
        key_ += '\0';
        key_.append(reinterpret_cast<const char *>(item), 8);
        return s_.add(key_.data(), key_.size());
    }

  private:
    recsort &s_;
    std::string key_;
};

int step1alone(readerset &rs, const idxlayout &l) {
    putmsg("STEP1: 前方一致インデックスから逆順キーリストを生成しています...\n");
    wfile w;
    if (!w.create(work1, iochunk)) {
        putfailf("%s: 作業ファイル %s がオープンできません\n", progname, work1);
        return -1;
    }
    linesink out(w);
    const walkresult r = walkkeys(rs, l, out);
    // The unfinished list goes with its temporary name; a list that an
    // earlier STEP1 finished stays as it was.
    if (r != walked || !w.commit()) {
        w.discard();
        if (r != unreadable) putwritefail(work1);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- STEP2

// work2.tmp's lines.
class worklines final : public recsink {
  public:
    explicit worklines(wfile &w) : w_(w) {}
    bool put(const unsigned char *p, size_t n) override {
        written_ += n + 1;
        return w_.write(p, n) && w_.write("\n", 1);
    }
    uint64_t written() const { return written_; }

  private:
    wfile &w_;
    uint64_t written_ = 0;
};

// Sorts work1.tmp into work2.tmp line by line, in byte order as the C
// locale's sort orders lines, each line unchanged: the sorted file has the
// size of the list. A list whose last line has no newline would not (the
// sorted file ends every line), and fails as the sort would.
bool sortwork(size_t budget) {
    rbuf in(iochunk);
    if (!in.open(work1)) return false;
    recsort keys(budget, work2, intrpoint);
    std::string_view line;
    bool nl = true;
    while (in.line(line, nl))
        if (!nl || !keys.add(line.data(), line.size())) return false;
    if (in.failed() || in.toolong() || !keys.sort()) return false;
    wfile w;
    if (!w.create(work2, iochunk)) return false;
    worklines out(w);
    return keys.drain(out) && out.written() == in.consumed() && w.commit();
}

// The list goes once its sorted copy is in place; a sort that fails leaves
// both work files as they were (the new work2.tmp goes with its name).
int step2alone(const idxlayout &l) {
    putmsg("STEP2: 逆順キーリストをソートしています...\n");
    if (!sortwork(sortbudget(l))) {
        putsortfail();
        return -1;
    }
    removefile(work1);
    return 0;
}

// ---------------------------------------------------------------- STEP3

// The leaf level, composed page by page from the sorted items and written in
// order; once the items run out, the remaining slots and pages are empty.
// What the tree rule takes from each leaf page, its last used slot, is kept
// for as many pages as `keep` bytes hold, so that the inner levels need not
// read those pages back.
class leafout {
  public:
    leafout(const idxlayout &l, wfile &out, unsigned char *page, size_t keep)
        : l_(l), out_(out), page_(page), npages_(l.levelpages[l.nlevels - 1]),
          pos_(idxlevelpos(l, static_cast<int>(l.nlevels) - 1)) {
        const size_t per = 4 + size_t(l.itemsize);
        kept_ = std::min<uint64_t>(npages_, keep / per);
        last_.assign(size_t(kept_) * per, idxemptybyte);
    }
    bool begin() { return out_.seek(pos_); }
    // No slot is left: further items have no place.
    bool full() const { return p_ >= npages_; }
    unsigned char *slot() { return idxslot(page_, l_, used_); }
    // The slot has been filled.
    bool push() { return ++used_ < l_.pageitems || writepage(); }
    bool finish() {
        while (!full())
            if (!writepage()) return false;
        return true;
    }
    // The leaf page at pos as the tree rule sees it, into buf (0xFF
    // beforehand): its last used slot where it was; false when not kept.
    bool lastslot(uint64_t pos, unsigned char *buf) const {
        if (pos < pos_ || (pos - pos_) % l_.pagesize != 0) return false;
        const uint64_t p = (pos - pos_) / l_.pagesize;
        if (p >= kept_ || p >= p_) return false;
        const unsigned char *k = last_.data() + size_t(p) * (4 + l_.itemsize);
        const uint32_t i = get32le(k);
        if (i < l_.pageitems) std::memcpy(idxslot(buf, l_, i), k + 4, l_.itemsize);
        return true;
    }

  private:
    bool writepage() {
        idxfillempty(page_, l_, used_);
        // Used slots are keysize + 8 bytes, empty ones itemsize: a page of
        // another length means the forward geometry is not the format's.
        const uint64_t composed =
            uint64_t(used_) * (l_.keysize + 8) + uint64_t(l_.pageitems - used_) * l_.itemsize;
        if (composed != l_.pagesize) putfail("ERR: ページ構成処理に誤りがあります\n");
        if (p_ < kept_) {
            unsigned char *k = last_.data() + size_t(p_) * (4 + l_.itemsize);
            const int i = idxlastused(page_, l_);
            put32le(k, i < 0 ? UINT32_MAX : uint32_t(i));
            if (i >= 0) std::memcpy(k + 4, idxslot(page_, l_, uint32_t(i)), l_.itemsize);
        }
        p_++;
        used_ = 0;
        return out_.write(page_, l_.pagesize);
    }

    const idxlayout &l_;
    wfile &out_;
    unsigned char *page_;
    const uint32_t npages_;
    const uint64_t pos_; // of the first leaf page
    uint64_t kept_ = 0;
    std::vector<unsigned char> last_; // per kept page: slot index, the slot
    uint32_t p_ = 0, used_ = 0;
};

// Where STEP3 takes the sorted items from.
class itemsource {
  public:
    // Ready to be read; false after its message.
    virtual bool open() = 0;
    // Fills the leaf level; false when the items cannot be read.
    virtual bool fill(leafout &out) = 0;
    // After the index is in place.
    virtual void done() = 0;

  protected:
    ~itemsource() = default;
};

// One byte from two hex digits; a pair hexbyte rejects gives 0xFF.
unsigned char hexat(const char *&p) {
    int v = hexbyte(&p);
    return v < 0 ? 0xFF : static_cast<unsigned char>(v);
}

bool lineend(char c) {
    return c == '\n' || c == '\0';
}

// One sorted work-file line (its newline included, NUL-terminated) into a
// leaf slot. The item is stored even when the line is malformed, after the
// message.
void putline(const char *p, const idxlayout &l, unsigned char *slot) {
    unsigned char key[idxmaxkey], off[4], cnt[4];
    size_t n = 0;
    while (n < l.keysize && *p != ' ' && !lineend(*p))
        key[n++] = hexat(p);
    // The key is cut to its field: the rest of its digits are passed over.
    while (*p != ' ' && !lineend(*p))
        p++;
    if (*p == ' ') p++;
    for (unsigned char &b : off)
        b = hexat(p);
    if (*p != ' ') putfail("ERR: 作業ファイルの行形式が不正です\n");
    if (*p) p++;
    for (unsigned char &b : cnt)
        b = hexat(p);
    if (*p != '\n') putfail("ERR: 作業ファイルの行形式が不正です\n");
    idxputitem(slot, l, std::string_view(reinterpret_cast<const char *>(key), n), get32le(off),
               get32le(cnt));
}

// STEP3 run alone: the lines of work2.tmp, each read whole.
class filesource final : public itemsource {
  public:
    explicit filesource(const idxlayout &l) : l_(l), in_(iochunk, true) {}
    bool open() override {
        if (in_.open(work2)) return true;
        putfailf("%s: 作業ファイル %s がオープンできません\n", progname, work2);
        return false;
    }
    bool fill(leafout &out) override {
        std::string_view view;
        bool nl;
        while (!out.full()) {
            intrpoint();
            if (!in_.line(view, nl)) return !in_.failed();
            line_.assign(view);
            if (nl) line_ += '\n';
            putline(line_.c_str(), l_, out.slot());
            if (!out.push()) return false;
        }
        return true;
    }
    void done() override { removefile(work2); }

  private:
    const idxlayout &l_;
    rbuf in_;
    std::string line_;
};

// The whole build: the sorted keys, each the reversed reading, a NUL and
// the item's eight offset and count bytes.
class sortsource final : public itemsource, recsink {
  public:
    sortsource(const idxlayout &l, recsort &keys) : l_(l), keys_(keys) {}
    bool open() override { return true; }
    bool fill(leafout &out) override {
        out_ = &out;
        return keys_.drain(*this) && !failed_;
    }
    // The work files of steps run alone before describe another list.
    void done() override {
        removefile(work1);
        removefile(work2);
    }

  private:
    bool put(const unsigned char *p, size_t n) override {
        if (out_->full()) return true;
        // The offset and count bytes as they stood in the forward item.
        unsigned char *slot = out_->slot();
        idxputitem(slot, l_, std::string_view(reinterpret_cast<const char *>(p), n - 9), 0, 0);
        std::memcpy(slot + l_.keysize, p + n - 8, 8);
        if (out_->push()) return true;
        failed_ = true;
        return false;
    }

    const idxlayout &l_;
    recsort &keys_;
    leafout *out_ = nullptr;
    bool failed_ = false;
};

// The new file's pages as the tree rule reads and writes them: a leaf page
// as the leaf level kept it, any other child page read back from the file.
class newpages final : public idxpages {
  public:
    newpages(const idxlayout &l, wfile &out, const leafout &leaves)
        : l_(l), out_(out), leaves_(leaves) {}
    void readpage(uint64_t pos, unsigned char *buf) override {
        if (leaves_.lastslot(pos, buf)) return;
        if (out_.readat(pos, buf, l_.pagesize) != l_.pagesize)
            putfail("ERR: 新規作成ファイルからのreadに失敗\n");
    }
    bool writepage(uint64_t pos, const unsigned char *buf) override {
        return out_.writeat(pos, buf, l_.pagesize);
    }
    void nextpage() override { intrpoint(); }

  private:
    const idxlayout &l_;
    wfile &out_;
    const leafout &leaves_;
};

// The forward file's header, then everything from its element-number table
// on, to the same offsets of the new file.
bool copyforward(const idxlayout &l, rofile &fwd, wfile &out) {
    unsigned char hdr[idxhdrlen];
    if (!fwd.readat(0, hdr, sizeof hdr) || !out.writeat(0, hdr, sizeof hdr)) return false;
    if (!fwd.seek(l.lsttab) || !out.seek(l.lsttab)) return false;
    std::vector<unsigned char> chunk(iochunk);
    for (;;) {
        intrpoint();
        long n = fwd.read(chunk.data(), chunk.size());
        if (n < 0) return false;
        if (n == 0) return out.flush();
        if (!out.write(chunk.data(), size_t(n))) return false;
    }
}

int step3(readerset &rs, const idxlayout &l, const char *outname, itemsource &items) {
    putmsg("STEP3: 逆順キーリストから後方一致インデックスを構築しています...\n");
    // The page being composed and the child page read back.
    std::vector<unsigned char> page, child;
    try {
        page.assign(l.pagesize, idxemptybyte);
        child.assign(l.pagesize, idxemptybyte);
    } catch (const std::bad_alloc &) {
        putfailf("%s: メモリーが足りません\n", progname);
        return -1;
    }
    if (!items.open()) return -1;
    // The header and the table are copied from the forward file itself.
    const char *fwdpath = idxgetpath(rs.idx);
    rofile fwd;
    if (!fwd.open(fwdpath)) {
        putfailf("%s: インデックスファイル %s がオープンできません\n", progname, fwdpath);
        return -1;
    }
    // The pages to be written must be pages the forward file has: a header
    // whose levels run past its end does not describe it.
    int64_t fwdsize = fwd.size();
    if (fwdsize < 0 || idxlevelpos(l, static_cast<int>(l.nlevels)) > uint64_t(fwdsize)) {
        putheaderfail();
        return -1;
    }
    // Written under a name of its own and put in place only when complete:
    // a build that stops part-way leaves the index that was there untouched.
    wfile out;
    if (!out.create(outname, iochunk)) {
        putcreatefail(outname);
        return -1;
    }
    leafout leaves(l, out, page.data(), leafkeep);
    newpages pages(l, out, leaves);
    if (!copyforward(l, fwd, out) || !leaves.begin() || !items.fill(leaves) || !leaves.finish() ||
        !out.flush() || !idxinner(l, pages, page.data(), child.data()) || !out.commit()) {
        // The temporary goes with out; work2.tmp stays for another STEP3.
        putcreatefail(outname);
        return -1;
    }
    items.done();
    putmsgf("後方一致インデックスファイル %s が作成されました\n", outname);
    return 0;
}

// ---------------------------------------------------------------- the build

// All three steps, the list kept in the sort between them. The work files
// of steps run alone before are left as they were unless the index is made.
int allsteps(readerset &rs, const idxlayout &l, const char *outname) {
    putmsg("STEP1: 前方一致インデックスから逆順キーリストを生成しています...\n");
    recsort keys(sortbudget(l), work2, intrpoint);
    sortsink in(keys);
    const walkresult r = walkkeys(rs, l, in);
    if (r != walked) {
        if (r != unreadable) putwritefail(work1);
        return -1;
    }
    putmsg("STEP2: 逆順キーリストをソートしています...\n");
    if (!keys.sort()) {
        putsortfail();
        return -1;
    }
    sortsource items(l, keys);
    return step3(rs, l, outname, items);
}

int build(readerset &rs, const char *outname, int step) {
    const std::time_t start = std::time(nullptr);
    idxlayout l;
    if (step != 2) {
        const idxheader *h = idxgethdr(rs.idx);
        if (!h) {
            putheaderfail();
            return -1;
        }
        l = idxlayoutof(*h);
    }
    putmsg("《後方一致インデックスファイル作成》\n");
    // A second build in this directory would share the work files and the
    // index: it stops before touching anything. A directory where the lock
    // cannot be made holds no file of ours either, and the build goes on to
    // fail with the message of the file it cannot make.
    dirlock lock;
    const dirlock::result locked =
        step >= 0 && step <= 3 ? lock.take(lockname) : dirlock::unavailable;
    if (locked == dirlock::busy) {
        putfailf("%s: このディレクトリでは別の後方一致インデックス作成が実行中です\n", progname);
        return -1;
    }
    // What a build that was killed left of its files under their temporary
    // names goes: no build that lives can own them while the lock is ours.
    if (locked == dirlock::held)
        for (const char *name : {outname, work1, work2})
            dropstale(name);
    // A write past the file-size limit fails as a full disk does.
    ignorefsize();
    int rc = 0;
    if (step == 0) {
        rc = allsteps(rs, l, outname);
    } else if (step == 1) {
        rc = step1alone(rs, l);
    } else if (step == 2) {
        rc = step2alone(l);
    } else if (step == 3) {
        filesource items(l);
        rc = step3(rs, l, outname, items);
    }
    if (rc != 0) return -1;
    lock.release();
    putfinished(start);
    return 0;
}

} // namespace

int buildrevidx(readerset &rs, const char *outname, int step) {
    if (!outname) return -1;
    try {
        return build(rs, outname, step);
    } catch (const std::bad_alloc &) {
        // A buffer that could not be had, or a reading longer than the sort
        // can hold; the files not yet finished went with their owners.
        putfailf("%s: メモリーが足りません\n", progname);
        return -1;
    }
}

size_t revbudget(size_t bytes) {
    const size_t was = st.budget;
    st.budget = bytes ? bytes : defaultbudget;
    return was;
}

const char *revchars(const char *text) {
    std::string &out = st.reversed;
    out.clear();
    if (!text) return out.c_str();
    try {
        reverse(text, out);
    } catch (const std::bad_alloc &) {
        // The reversal as far as it could be held.
    }
    return out.c_str();
}
