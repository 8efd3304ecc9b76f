// Suffix-match index builder (-f): every reading of the forward index
// reversed into a work file, sorted by the host's sort command, and built
// into a new IDX file that shares the forward index's element-number table.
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
// The output (db110000.idx) is an IDX file (layout in idxformat.h): the
// forward index's 72 header bytes and its element-number table copied to
// the same offsets, the leaf level from the sorted lines, the inner levels
// by the tree rule.
#include "commands/revidx.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/byteorder.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/lst.h"
#include "text/fail.h"
#include "text/gaiji.h"
#include "text/intr.h"
#include "text/output.h"

extern char **environ;

namespace {

constexpr const char *work1 = "work1.tmp";
constexpr const char *work2 = "work2.tmp";
// 【 and the external character F4AE: where a headword's reading ends.
constexpr const char *readingend = "\x81\x79\xF4\xAE";

struct revstate {
    // The results of kanaread and revchars; they grow with their text, so
    // a reading of any length fits.
    std::string reading;
    std::string reversed;
};
revstate st;

// At a safe point of a long loop: an interrupt first undoes what the step
// leaves half done (exit runs no destructors), then ends the run.
template <class F> void intrpoint(F &&undo) {
    if (!intrpending) return;
    undo();
    intrcheck();
}

// A work file being written: removed again unless it was closed whole.
class workout {
  public:
    explicit workout(const char *name) : name_(name) {}
    workout(const workout &) = delete;
    workout &operator=(const workout &) = delete;
    ~workout() { discard(); }

    bool open() { return (f_ = std::fopen(name_, "w")) != nullptr; }
    bool write(std::string_view s) { return std::fwrite(s.data(), 1, s.size(), f_) == s.size(); }
    // Closes the file and keeps it; false when the data did not all reach it.
    bool keep() {
        bool ok = std::fclose(f_) == 0;
        f_ = nullptr;
        if (ok) name_ = nullptr;
        return ok;
    }
    void discard() {
        if (f_) std::fclose(f_);
        f_ = nullptr;
        if (name_) unlink(name_);
        name_ = nullptr;
    }

  private:
    const char *name_;
    FILE *f_ = nullptr;
};

// A work file read line by line; a line of any length is read whole.
class workin {
  public:
    workin() = default;
    workin(const workin &) = delete;
    workin &operator=(const workin &) = delete;
    ~workin() {
        close();
        std::free(buf_);
    }

    bool open(const char *name) { return (f_ = std::fopen(name, "r")) != nullptr; }
    void close() {
        if (f_) std::fclose(f_);
        f_ = nullptr;
    }
    // The next line, terminator included and NUL-terminated; null at the
    // end of the file or on a read error (then failed() is true).
    const char *next() { return getline(&buf_, &cap_, f_) < 0 ? nullptr : buf_; }
    bool failed() const { return std::ferror(f_) != 0; }

  private:
    FILE *f_ = nullptr;
    char *buf_ = nullptr; // getline's own buffer
    size_t cap_ = 0;
};

// The new index, written under a temporary name beside its own and put in
// its place only when complete: a build that stops part-way leaves the
// index that was there untouched.
class newindex {
  public:
    newindex() = default;
    newindex(const newindex &) = delete;
    newindex &operator=(const newindex &) = delete;
    ~newindex() { discard(); }

    bool create(const char *outname) {
        tmp_ = std::string(outname) + ".tmp";
        unlink(tmp_.c_str()); // a leftover of a run that was killed
        do
            fd_ = ::open(tmp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) tmp_.clear();
        return fd_ >= 0;
    }
    bool writeat(uint64_t pos, const void *buf, size_t n) {
        const char *p = static_cast<const char *>(buf);
        while (n > 0) {
            ssize_t w = pwrite(fd_, p, n, static_cast<off_t>(pos));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w;
            pos += uint64_t(w);
            n -= size_t(w);
        }
        return true;
    }
    // The bytes read at pos, up to n: fewer at the end of the file or on an error.
    size_t readat(uint64_t pos, void *buf, size_t n) {
        char *p = static_cast<char *>(buf);
        size_t got = 0;
        while (got < n) {
            ssize_t r = pread(fd_, p + got, n - got, static_cast<off_t>(pos + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += size_t(r);
        }
        return got;
    }
    // Closes the finished file and renames it over outname.
    bool commit(const char *outname) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return false;
        if (std::rename(tmp_.c_str(), outname) != 0) return false;
        tmp_.clear();
        return true;
    }
    void discard() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (!tmp_.empty()) unlink(tmp_.c_str());
        tmp_.clear();
    }

  private:
    std::string tmp_;
    int fd_ = -1;
};

void puthex(std::string &out, const unsigned char *p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < n; i++) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
}

// The full reading behind a leaf item. A key that ends at least one
// character short of its field is the reading itself; one that fills it may
// have been cut, and the reading is taken again from the headword of the
// key's first element (up to its 【 or F4AE) or else from the first line of
// that element's entry text. Null when the list, record or text cannot be read.
const char *itemreading(const idxlayout &l, const unsigned char *item, std::string &key) {
    if (l.keysize >= 2 && item[l.keysize - 2] == '\0') {
        const char *k = idxitemkey(item);
        key.assign(k, strnlen(k, l.keysize));
        return key.c_str();
    }
    numlist first;
    if (idxnums(idxitemoffset(item, l), 1, first) != 0 || first.empty()) return nullptr;
    lstrec rec;
    if (lstread(first[0], rec) != 0) return nullptr;
    const std::string head(lstheadword(rec));
    if (findchars(head.c_str(), readingend)) return kanaread(head.c_str());
    const textpos pos = lstrawpos(rec);
    if (dattext(pos.page, pos.offset, entrybuf) != 0) return nullptr;
    return kanaread(entrybuf.c_str());
}

// STEP1: one work-file line for every leaf item of the forward index.
int writekeys(const idxlayout &l, workout &w) {
    const int leaf = static_cast<int>(l.nlevels) - 1;
    std::string line, key;
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++) {
        if (p > uint32_t(INT_MAX) || idxpage(leaf, static_cast<int>(p)) != 0) return -1;
        const unsigned char *page = idxgetpage();
        for (uint32_t i = 0; i < l.pageitems; i++) {
            intrpoint([&] { w.discard(); });
            const unsigned char *item = idxslot(page, l, i);
            if (idxisempty(item)) break;
            const char *reading = itemreading(l, item, key);
            if (!reading) return -1;
            const char *rev = revchars(reading);
            line.clear();
            puthex(line, reinterpret_cast<const unsigned char *>(rev), std::strlen(rev));
            line += ' ';
            puthex(line, item + l.keysize, 4);
            line += ' ';
            puthex(line, item + l.keysize + 4, 4);
            line += '\n';
            if (!w.write(line)) return -1;
        }
    }
    return 0;
}

int step1(const idxlayout &l) {
    putmsg("STEP1: 前方一致インデックスから逆順キーリストを生成しています...\n");
    workout w(work1);
    if (!w.open()) {
        putfailf("%s: 作業ファイル %s がオープンできません\n", progname, work1);
        return -1;
    }
    // A failure removes the work file (w's destructor): a partial list must
    // not pass for a whole one when STEP2 is run alone.
    if (writekeys(l, w) != 0 || !w.keep()) return -1;
    return 0;
}

// The host's sort command: the first "sort" in an absolute directory of
// PATH, so that nothing in the current directory can stand in for it.
std::string findsort() {
    const char *env = std::getenv("PATH");
    std::string_view dirs = env ? env : "/bin:/usr/bin";
    while (true) {
        size_t colon = dirs.find(':');
        std::string_view dir = dirs.substr(0, colon);
        if (!dir.empty() && dir[0] == '/') {
            std::string cand = std::string(dir) + "/sort";
            struct stat sb;
            if (stat(cand.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) &&
                access(cand.c_str(), X_OK) == 0)
                return cand;
        }
        if (colon == std::string_view::npos) return {};
        dirs.remove_prefix(colon + 1);
    }
}

// Sorts the lines of in into out by byte value: the sort command run
// without a command interpreter, its standard output sent to out, in the C
// locale whatever the user's (a locale's collation would misorder the
// lines). Its exit status is not used: the caller checks what it wrote.
void runsort(const char *in, const char *out) {
    // Whatever happens below, out holds this sort's result or nothing.
    unlink(out);
    const std::string prog = findsort();
    if (prog.empty()) return;
    std::vector<std::string> envstr;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0) envstr.emplace_back(*e);
    envstr.emplace_back("LC_ALL=C");
    std::vector<char *> envp;
    for (std::string &s : envstr)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = "sort", arg1 = in;
    char *argv[] = {arg0.data(), arg1.data(), nullptr};

    posix_spawn_file_actions_t fa;
    if (posix_spawn_file_actions_init(&fa) != 0) return;
    pid_t pid;
    int rc = posix_spawn_file_actions_addopen(&fa, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (rc == 0) rc = posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The size of a file, or -1 when it does not exist.
int64_t filesize(const char *name) {
    struct stat sb;
    return stat(name, &sb) == 0 ? int64_t(sb.st_size) : -1;
}

void dropwork() {
    unlink(work1);
    unlink(work2);
}

int step2() {
    putmsg("STEP2: 逆順キーリストをソートしています...\n");
    runsort(work1, work2);
    intrpoint(dropwork);
    int64_t in = filesize(work1), out = filesize(work2);
    if (in < 0 || out < 0 || in != out) {
        putfailf("%s: ソートに失敗しました\n", progname);
        dropwork();
        return -1;
    }
    unlink(work1);
    return 0;
}

// One byte from two hex digits; a pair hexbyte rejects gives 0xFF.
unsigned char hexat(const char *&p) {
    int v = hexbyte(&p);
    return v < 0 ? 0xFF : static_cast<unsigned char>(v);
}

bool lineend(char c) {
    return c == '\n' || c == '\0';
}

// One sorted work-file line into a leaf slot. The item is stored even when
// the line is malformed, after the message.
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

bool copyforward(const idxlayout &l, rofile &fwd, newindex &out) {
    unsigned char hdr[idxhdrlen];
    if (!fwd.readat(0, hdr, sizeof hdr) || !out.writeat(0, hdr, sizeof hdr)) return false;
    if (!fwd.seek(l.lsttab)) return false;
    unsigned char chunk[4096];
    for (uint64_t pos = l.lsttab;;) {
        intrpoint([&] { out.discard(); });
        long n = fwd.read(chunk, sizeof chunk);
        if (n < 0) return false;
        if (n == 0) return true;
        if (!out.writeat(pos, chunk, size_t(n))) return false;
        pos += uint64_t(n);
    }
}

// The leaf level from the sorted lines; once they run out, the remaining
// slots and pages are empty.
bool writeleaves(const idxlayout &l, workin &in, newindex &out, unsigned char *page) {
    const int leaf = static_cast<int>(l.nlevels) - 1;
    uint64_t pos = idxlevelpos(l, leaf);
    bool more = true;
    for (uint32_t p = 0; p < l.levelpages[leaf]; p++) {
        uint32_t used = 0;
        for (; more && used < l.pageitems; used++) {
            intrpoint([&] { out.discard(); });
            const char *line = in.next();
            if (!line) {
                if (in.failed()) return false;
                more = false;
                break;
            }
            putline(line, l, idxslot(page, l, used));
        }
        idxfillempty(page, l, used);
        // Used slots are keysize + 8 bytes, empty ones itemsize: a page of
        // another length means the forward geometry is not the format's.
        uint64_t composed =
            uint64_t(used) * (l.keysize + 8) + uint64_t(l.pageitems - used) * l.itemsize;
        if (composed != l.pagesize) putfail("ERR: ページ構成処理に誤りがあります\n");
        if (!out.writeat(pos, page, l.pagesize)) return false;
        pos += l.pagesize;
    }
    return true;
}

// The new file's pages as the tree rule reads and writes them, the child
// pages read back from the file itself.
class newpages final : public idxpages {
  public:
    newpages(const idxlayout &l, newindex &out) : l_(l), out_(out) {}
    void readpage(uint64_t pos, unsigned char *buf) override {
        if (out_.readat(pos, buf, l_.pagesize) != l_.pagesize)
            putfail("ERR: 新規作成ファイルからのreadに失敗\n");
    }
    bool writepage(uint64_t pos, const unsigned char *buf) override {
        return out_.writeat(pos, buf, l_.pagesize);
    }
    void nextpage() override {
        intrpoint([&] { out_.discard(); });
    }

  private:
    const idxlayout &l_;
    newindex &out_;
};

int step3(const idxlayout &l, const char *outname) {
    putmsg("STEP3: 逆順キーリストから後方一致インデックスを構築しています...\n");
    // The page being composed and the child page read back: all the
    // builder holds of the index, whatever its size.
    std::vector<unsigned char> page, child;
    try {
        page.assign(l.pagesize, idxemptybyte);
        child.assign(l.pagesize, idxemptybyte);
    } catch (const std::bad_alloc &) {
        putfailf("%s: メモリーが足りません\n", progname);
        return -1;
    }
    workin in;
    if (!in.open(work2)) {
        putfailf("%s: 作業ファイル %s がオープンできません\n", progname, work2);
        return -1;
    }
    // The header and the table are copied from the forward file itself.
    const char *fwdpath = idxgetpath();
    rofile fwd;
    if (!fwd.open(fwdpath)) {
        putfailf("%s: インデックスファイル %s がオープンできません\n", progname, fwdpath);
        return -1;
    }
    // The pages to be written must be pages the forward file has: a header
    // whose levels run past its end does not describe it.
    int64_t fwdsize = fwd.size();
    if (fwdsize < 0 || idxlevelpos(l, static_cast<int>(l.nlevels)) > uint64_t(fwdsize)) {
        putfailf("%s: インデックスファイルヘッダーが読めません\n", progname);
        return -1;
    }
    newindex out;
    if (!out.create(outname)) {
        putfailf("%s: インデックスファイル %s が新規作成できません\n", progname, outname);
        return -1;
    }
    bool ok = copyforward(l, fwd, out) && writeleaves(l, in, out, page.data());
    in.close();
    newpages pages(l, out);
    ok = ok && idxinner(l, pages, page.data(), child.data()) && out.commit(outname);
    if (!ok) {
        // The temporary goes with out; work2.tmp stays for another STEP3.
        putfailf("%s: インデックスファイル %s が新規作成できません\n", progname, outname);
        return -1;
    }
    unlink(work2);
    putmsgf("後方一致インデックスファイル %s が作成されました\n", outname);
    return 0;
}

int build(const char *outname, int step) {
    const std::time_t start = std::time(nullptr);
    idxlayout l;
    if (step != 2) {
        const idxheader *h = idxgethdr();
        if (!h) return -1;
        l = idxlayoutof(*h);
    }
    putmsg("《後方一致インデックスファイル作成》\n");
    if ((step == 0 || step == 1) && step1(l) != 0) return -1;
    if ((step == 0 || step == 2) && step2() != 0) return -1;
    if ((step == 0 || step == 3) && step3(l, outname) != 0) return -1;
    const std::time_t end = std::time(nullptr);
    const long secs = end > start ? long(end - start) : 0;
    putmsgf("処理が終了しました (経過時間: %d分%02d秒)\n", int(secs / 60), int(secs % 60));
    std::fputc('\n', stdout);
    return 0;
}

} // namespace

int buildrevidx(const char *outname, int step) {
    if (!outname) return -1;
    try {
        return build(outname, step);
    } catch (const std::bad_alloc &) {
        // A line or list buffer that could not grow; the work files and the
        // temporary went with their owners.
        putfailf("%s: メモリーが足りません\n", progname);
        return -1;
    }
}

const char *kanaread(const char *text) {
    std::string &out = st.reading;
    out.clear();
    if (!text) return out.c_str();
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    try {
        for (;; p += 2) {
            const unsigned c1 = p[0];
            if (c1 == '\0' || c1 == '\n') break;
            const unsigned c2 = p[1];
            // A lone byte before the terminator or the line end is the end
            // too: the walk never steps over either.
            if (c2 == '\0' || c2 == '\n') break;
            if ((c1 == 0x81 && c2 == 0x79) || (c1 == 0xF4 && c2 == 0xAE)) break;
            if ((c1 == 0x81 && c2 == 0x5B) || (c1 == 0x82 && c2 >= 0x9F && c2 <= 0xF1) ||
                (c1 == 0x83 && c2 == 0x94)) {
                out += char(c1);
                out += char(c2);
            } else if (c1 == 0x83 && c2 >= 0x40 && c2 <= 0x93) {
                // Katakana to the hiragana of the same sound (the hiragana
                // rows skip the 0x7F hole the katakana rows have).
                out += char(0x82);
                out += char(c2 + (c2 < 0x80 ? 0x5F : 0x5E));
            }
        }
    } catch (const std::bad_alloc &) {
        // The reading as far as it could be held.
    }
    return out.c_str();
}

const char *revchars(const char *text) {
    std::string &out = st.reversed;
    out.clear();
    if (!text) return out.c_str();
    size_t n = std::strlen(text);
    try {
        out.reserve(n);
        for (; n >= 2; n -= 2)
            out.append(text + n - 2, 2);
        // An odd length leaves the first byte, which goes last.
        if (n == 1) out += text[0];
    } catch (const std::bad_alloc &) {
    }
    return out.c_str();
}

const char *findchars(const char *text, const char *set) {
    if (!text || !set) return nullptr;
    for (const char *t = text; t[0]; t += 2) {
        for (const char *s = set; s[0]; s += 2) {
            if (s[0] == t[0] && s[1] == t[1]) return t;
            if (!s[1]) break;
        }
        // A lone last byte is the last unit: the walk stops at the terminator.
        if (!t[1]) break;
    }
    return nullptr;
}
