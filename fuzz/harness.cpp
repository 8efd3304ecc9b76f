// Fuzz harness bodies: each writes its input to a file in a private scratch
// directory, opens it with its reader, runs every operation and closes it.
// The readers must survive any bytes; loops over a file's items are checked
// to end, so that a walk that never stops shows up as an abort, not a hang.
#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "commands/links.h"
#include "commands/listing.h"
#include "commands/session.h"
#include "commands/showpos.h"
#include "commands/terms.h"
#include "commands/wordsearch.h"
#include "files/dat.h"
#include "files/dhlink.h"
#include "files/dhlinkwrite.h"
#include "files/dn.h"
#if KOTOMARU_FTS
#include "files/fts.h"
#endif
#include "files/idx.h"
#include "files/idxwrite.h"
#include "files/inf.h"
#include "files/lst.h"
#include "files/readers.h"
#include "files/sls.h"
#include "files/spelling.h"
#include "text/fail.h"
#include "text/gaiji.h"
#include "text/output.h"
#include "text/searchkey.h"
#include "web/httphead.h"

namespace {

// The scratch directory and everything in it, removed at exit.
struct scratch {
    // Stays empty until scratchdir makes the directory; the destructor takes an empty name as
    // nothing to remove.
    std::string dir;
    ~scratch() {
        // The error_code form keeps a failed removal from throwing out of a destructor. abort runs
        // no static destructors, so after a fault the directory stays, with the input that caused
        // it.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};
scratch scr;

} // namespace

// Makes the directory on the first call and gives the same one afterwards, so files written for
// one input are still there for the next.
const std::string &scratchdir() {
    if (scr.dir.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        // Each input is written to a file, so the memory-backed /dev/shm comes first if it is
        // writable, then a TMPDIR that is set and not empty, then /tmp.
        std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                           : tmp && *tmp                   ? tmp
                                                           : "/tmp";
        std::string templ = base + "/kotomaru-fuzz-XXXXXX";
        // mkdtemp puts the real name over the X's in place, so it needs a string of its own to
        // write to; dir is set only once that has worked.
        if (!::mkdtemp(templ.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        scr.dir = templ;
        ::mkdir((scr.dir + "/data").c_str(), 0755);
    }
    return scr.dir;
}

// Callers pass the same few names for every input, so a path holds the latest input only. A failed
// write aborts here; otherwise the reader would open an old or partial file and the run would tell
// nothing.
std::string writeinput(const char *name, const uint8_t *data, size_t size) {
    std::string path = scratchdir() + "/" + name;
    if (savefile(path.c_str(), std::string_view(reinterpret_cast<const char *>(data), size)) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

// Never returns: the abort is what the fuzzer records as a crash, so a broken rule is kept as a
// finding just like a bad memory access.
void fault(const char *what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

namespace {

// A walk over an input of n bytes delivers at most n items, since every
// item takes at least one byte of the file.
void mustend(const char *what, size_t steps, size_t size) {
    // Callers count the step before they ask, and one step is to spare: for 10 bytes, 11 steps
    // pass and the 12th aborts.
    if (steps > size + 1) {
        std::fprintf(stderr, "fuzz: %s does not end (%zu steps over %zu bytes)\n", what, steps,
                     size);
        std::abort();
    }
}

// The conversion of a term of n bytes gives at most 4 n + 2 bytes: "j" is
// じ with y pending, and a pending consonant becomes っ before the next
// one and at the end ("jj" is じっじっ).
void kanabound(keystate &ks, const char *in) {
    // A null result is a refused term and has no length to check. For "jj" the bound is 4 * 2 + 2
    // = 10 bytes, and its four two-byte kana take 8.
    const char *k = tokana(ks, in);
    if (k && std::strlen(k) > 4 * std::strlen(in) + 2) fault("tokana: output beyond 4 n + 2 bytes");
}

// Gives 0 when the four bytes would pass the end, so callers can name a header field without
// checking the size first: offset 40 of a 43-byte input gives 0.
uint32_t word(const uint8_t *data, size_t size, size_t off) {
    return off + 4 <= size ? get32le(data + off) : 0;
}

// Candidate numbers around a count read from the file: the first few, the
// last few, and values that overflow 32-bit products with a record size.
std::vector<uint32_t> numbersnear(uint32_t count, uint32_t upto) {
    // Both the count and count + 1 may wrap. A count of 0 makes count - 1 the value 0xFFFFFFFF,
    // and a count of 0xFFFFFFFF ends the first loop after 0. A number may come twice, which only
    // repeats a lookup.
    std::vector<uint32_t> v;
    for (uint32_t n = 0; n <= upto && n <= count + 1; n++)
        v.push_back(n);
    // With 54-byte records, 0x04BDA12F gives 4294967274, just under 2^32, while 0x04BDA130 gives
    // 4294967328, which wraps to 32 and would pass a careless bounds check. In the same way
    // 0x10000001 times 16 wraps to 16.
    for (uint32_t n :
         {count - 1, count, count + 1, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0x10000001u,
          0x04BDA12Fu, 0x04BDA130u, 0x0C30C30Du, 0xFFFFFFFEu, 0xFFFFFFFFu})
        v.push_back(n);
    return v;
}

// Reads every byte of a list the reader handed out, so a bad length shows.
unsigned long touch(const numlist &l) {
    // The sum has no meaning. Callers store it in sink, which makes the reads count as used.
    unsigned long sum = 0;
    for (uint32_t v : l)
        sum += v;
    return sum;
}
// With n = 0 nothing is read, so p may then be null.
unsigned long touch(const void *p, size_t n) {
    unsigned long sum = 0;
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        sum += b[i];
    return sum;
}
// Volatile, so the compiler has to make each store and cannot drop the reads in touch as having no
// effect.
volatile unsigned long sink;

// Output settings picked from the input's size, so that the text output of
// the dumps runs in every code, with and without folding.
struct outputmode {
    // These initialisers run before the constructor's body and so hold the settings from before
    // the change, for the destructor to put back.
    int16_t kcode = settings.kcode, width = settings.width;
    explicit outputmode(size_t size) {
        // A size of 10 gives code 2 and, as 10 / 4 % 3 is 2, width 8 + 10 = 18; a size of 14 gives
        // code 2 and width 0. Widths other than 0 lie between 8 and 77.
        settings.kcode = static_cast<int16_t>(size % 4);
        settings.width = static_cast<int16_t>((size / 4) % 3 == 0 ? 0 : 8 + size % 70);
    }
    ~outputmode() {
        // Flushed before the settings go back, so that output still pending is finished under the
        // settings it was made with.
        kflush();
        settings.kcode = kcode;
        settings.width = width;
    }
};

// Looks the key up exactly, then walks the keys it is a prefix of: 0 as the third argument of
// idxprefix starts the walk, 1 goes on from the last place, and a result other than 0 ends it.
void runidxkey(readerset &rs, const char *key, size_t size) {
    numlist l;
    idxfind(rs.idx, key, l);
    // The list is read whether or not the key was found, so a failed lookup too must leave a list
    // that can be walked.
    sink = touch(l);
    const char *found = nullptr;
    size_t steps = 0;
    for (int r = idxprefix(rs.idx, key, 0, found, l); r == 0;
         r = idxprefix(rs.idx, key, 1, found, l)) {
        mustend("idxprefix", ++steps, size);
        // A key is at most 20 bytes, so its NUL must be among the first 21. This comes before the
        // strlen below, which would otherwise run past the buffer.
        if (!found || !std::memchr(found, 0, 21)) fault("idxprefix: found key without NUL");
        sink = touch(l) + std::strlen(found);
    }
}

// Up to 20 bytes of the input at off as a key (to the first NUL).
std::string keyat(const uint8_t *data, size_t size, size_t off, size_t len = 20) {
    // An offset at or past the end gives an empty key, so short inputs need no special case.
    std::string k;
    for (size_t i = off; i < size && i < off + len && data[i]; i++)
        k.push_back(static_cast<char>(data[i]));
    return k;
}

} // namespace

void fuzzidx(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    // A refused file is a proper outcome and no fault; only what an opened file does afterwards is
    // tested.
    if (idxopen(rs.idx, path.c_str()) != 0) return;
    idxhead(rs.idx);
    idxgethdr(rs.idx);
    idxgetpage(rs.idx);
    idxgetpath(rs.idx);
    // Takes in levels and pages on both sides of what a file can hold; the calls may fail but must
    // not read out of bounds.
    for (int level = -1; level <= 7; level++)
        for (int page : {0, 1, 2, 3, -1, 32767})
            idxpage(rs.idx, level, page);
    numlist l;
    // Offsets at the start, from the file and near the top of the range meet counts whose size in
    // 4-byte numbers wraps: 0x40000000 * 4 is 0 in 32 bits, and 0x3FFFFFFF * 4 is 0xFFFFFFFC.
    for (uint32_t off : {0u, 4u, word(data, size, 72 + 20), 0x7FFFFFFFu, 0xFFFFFFFCu})
        for (uint32_t n : {0u, 1u, 2u, 16384u, 0x3FFFFFFFu, 0x40000000u, 0xFFFFFFFFu}) {
            idxnums(rs.idx, off, n, l);
            sink = touch(l);
        }
    uint32_t hdrsize = word(data, size, 0);
    // The first four keys are fixed and the last four come from the input, where a lookup has a
    // chance to match. The loop below relies on that order.
    std::vector<std::string> keys = {"",
                                     "\x01",
                                     "\x82",
                                     "\xff\xff",
                                     keyat(data, size, hdrsize),
                                     keyat(data, size, 72),
                                     keyat(data, size, size / 2),
                                     keyat(data, size, size >= 28 ? size - 28 : 0)};
    // Only entries 4 to 7 are visited, not those being added. Each key from the file also gives a
    // prefix of two bytes and a form with 24 more bytes, which is longer than a 20-byte key field.
    for (size_t i = 4; i < 8; i++) {
        keys.push_back(keys[i].substr(0, 2));
        keys.push_back(keys[i] + std::string(24, 'z'));
    }
    for (const std::string &k : keys)
        runidxkey(rs, k.c_str(), size);
    idxkeys(rs.idx, 0);
    idxkeys(rs.idx, 1);
    // A lookup after the listing starts from the root again.
    runidxkey(rs, keys[4].c_str(), size);
    kflush();
    // The first close must succeed and the second must answer -1, which shows that the reader has
    // let go of its file. The || keeps the two calls in that order; the other harnesses end with
    // the same check.
    if (idxclose(rs.idx) != 0 || idxclose(rs.idx) != -1) fault("idxclose");
}

void fuzzlst(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    if (lstopen(rs.lst, path.c_str()) != 0) return;
    lsthead(rs.lst);
    lstrec rec;
    // Runs each accessor on a record and reads all of the headword, so that a view reaching
    // outside the record shows.
    auto use = [&](const lstrec &r) {
        std::string_view hw = lstheadword(r);
        if (hw.size() > 42) fault("lstheadword: beyond 42 bytes");
        textpos a = lstrawpos(r), b = lstpos(r);
        sink = touch(hw.data(), hw.size()) + uint32_t(lstkanjipage(r)) + a.page + a.offset +
               b.page + b.offset;
    };
    for (uint32_t n : numbersnear(word(data, size, 42), 64))
        if (lstread(rs.lst, n, rec) == 0) use(rec);
    // The bound counts 54-byte records, not bytes: a file of 540 bytes may give 11 steps at most.
    size_t steps = 0;
    for (int r = lstnext(rs.lst, 0, rec); r == 0; r = lstnext(rs.lst, 1, rec)) {
        mustend("lstnext", ++steps, size / 54);
        use(rec);
    }
    // Once past the end, then from the start again, then on from a record fetched by number:
    // orders in which the reader's saved place could be stale.
    lstnext(rs.lst, 1, rec);
    if (lstnext(rs.lst, 0, rec) == 0) use(rec);
    if (lstread(rs.lst, 1, rec) == 0 && lstnext(rs.lst, 1, rec) == 0) use(rec);
    kflush();
    if (lstclose(rs.lst) != 0 || lstclose(rs.lst) != -1) fault("lstclose");
}

namespace {

void datpages(readerset &rs, uint32_t count, size_t size) {
    std::string text;
    std::vector<uint32_t> pages = numbersnear(count, 16);
    for (uint32_t p : pages) {
        // A page that is refused is passed over; for one that is accepted, the length and buffer
        // must hold before touch reads them.
        if (datpage(rs.dat, p) != 0) continue;
        uint32_t len = datgetlen(rs.dat);
        if (len > datmaxpage || !datgetpage(rs.dat)) fault("datpage: bad page length or buffer");
        sink = touch(datgetpage(rs.dat), len);
        // The offsets lie around the page's end and at the top of the range. For an empty page len
        // - 1 wraps to 0xFFFFFFFF, so that case is asked for as well.
        for (uint32_t off : {0u, 1u, len / 2, len - 1, len, len + 1, 0x80000000u, 0xFFFFFFFFu}) {
            if (dattext(rs.dat, p, off, text) == 0) sink = touch(text.data(), text.size());
        }
    }
    (void)size;
}

} // namespace

void fuzzdat(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    if (datopen(rs.dat, path.c_str()) != 0) return;
    outputmode om(size);
    dathead(rs.dat);
    uint32_t n = datgetcount(rs.dat);
    datpages(rs, n, size);
    // At most eight pages, so that a large count in the header does not make one input slow.
    datdump(rs.dat, 1, n < 8 ? n : 8);
    // The last page and one past it. With a count of 0 this turns into a range from 0xFFFFFFFF to
    // 1, and the next call is a range that runs backwards too.
    datdump(rs.dat, n - 1, n + 1);
    datdump(rs.dat, 3, 2);
    // The last number is the highest there is: a loop that goes on while its counter is not above
    // it would wrap to 0 and never end.
    datdump(rs.dat, 0xFFFFFFFEu, 0xFFFFFFFFu);
    datdump(rs.dat, 0, 1);
    // The dump rewrote the cached page in place; entries are read from it still.
    datpages(rs, n, size);
    if (datclose(rs.dat) != 0 || datclose(rs.dat) != -1) fault("datclose");
}

namespace {

// The two files of an INF-and-DAT input; returns their paths.
std::pair<std::string, std::string> writepair(const uint8_t *data, size_t size, const char *inf,
                                              const char *dat) {
    // The first two bytes, low byte first, give the length of the INF part, and the rest is the
    // DAT part. Twelve bytes starting 04 00 give 4 and 6. A length beyond the input is cut to what
    // is there, and an input under two bytes gives two empty files.
    size_t len = size >= 2 ? size_t(data[0] | data[1] << 8) : 0;
    size_t rest = size >= 2 ? size - 2 : 0;
    if (len > rest) len = rest;
    const uint8_t *p = size >= 2 ? data + 2 : data;
    return {writeinput(inf, p, len), writeinput(dat, p + len, rest - len)};
}

void infpages(readerset &rs, uint32_t count, const uint8_t *data, size_t size) {
    inflink rec;
    for (uint32_t p : numbersnear(count, 16)) {
        if (infpage(rs.inf, p) != 0) continue;
        // One position is read from the middle of the input, at a multiple of 4, so that a lookup
        // can hit a stored link: a size of 30 gives offset 12.
        for (uint32_t pos : {0u, 1u, 2u, 3u, 4u, 8u, 16u, word(data, size, size / 2 & ~3u),
                             0x7FFFFFFFu, 0xFFFFFFFFu})
            if (inffindlink(rs.inf, pos, rec) == 0)
                sink = rec.pos + rec.len + rec.type + rec.target + touch(rec.label, 4);
    }
}

} // namespace

void fuzzinf(const uint8_t *data, size_t size) {
    readerset rs;
    auto [inf, dat] = writepair(data, size, "in.inf", "in.dat");
    outputmode om(size);
    if (infopen(rs.inf, inf.c_str()) != 0) return;
    // The INF part starts after the two length bytes, so this is its first word.
    uint32_t n = size >= 6 ? get32le(data + 2) : 0;
    // The dump without its DAT file.
    infdump(rs.inf, rs.dat, 1, 2);
    infhead(rs.inf);
    infisopen(rs.inf);
    infpages(rs, n, data, size);
    // The DAT part may be refused while the INF part is good; the dumps then run without it again,
    // and only an opened file is closed below.
    bool dato = datopen(rs.dat, dat.c_str()) == 0;
    infdump(rs.inf, rs.dat, 1, n < 8 ? n : 8);
    infdump(rs.inf, rs.dat, n, n + 1);
    infdump(rs.inf, rs.dat, 3, 2);
    infdump(rs.inf, rs.dat, 0xFFFFFFFEu, 0xFFFFFFFFu);
    // The same lookups as before the dumps, which have read other pages in between.
    infpages(rs, n, data, size);
    if (dato) datclose(rs.dat);
    if (infclose(rs.inf) != 0 || infclose(rs.inf) != -1) fault("infclose");
}

namespace {

// The multimedia tables and files of the link display, written once.
void writemedia() {
    // Once is enough, as the scratch directory lasts for the whole process and these files do not
    // depend on the input.
    static bool done = false;
    if (done) return;
    done = true;
    const std::string &d = scratchdir();
    for (const char *sub : {"multim", "multim/fractal", "multim/movie", "multim/knj", "multim/use"})
        ::mkdir((d + "/" + sub).c_str(), 0755);
    // Names of four, eight, no and ten characters; the same table is saved under each table
    // number, which start at 1.
    std::string tbl = dhlinkbuild({"ABCD", "12345678", "", "ABCDEFGHIJ"});
    for (int t = 1; t <= linktables; t++)
        savefile((d + "/" + datadir + "/" + linktabname(t)).c_str(), tbl);
    // Only ABCD and 12345678 get files, so a link to the ten-letter name leads to one that does
    // not exist.
    for (const char *f :
         {"multim/fractal/ABCD.fif", "multim/movie/ABCD.mov", "multim/movie/12345678.mov",
          "multim/knj/ABCD.mov", "multim/use/ABCD.fif"})
        savefile((d + "/" + f).c_str(), "x");
}

} // namespace

void fuzzlinks(const uint8_t *data, size_t size) {
    writemedia();
    // The main text's pair, where the link display looks for it.
    const menurow &menu = menutab[menumain];
    const std::string inf = std::string(datadir) + "/" + menu.infname;
    const std::string dat = std::string(datadir) + "/" + menu.datname;
    writepair(data, size, inf.c_str(), dat.c_str());
    session s({scratchdir()});
    printwriter out(false);
    // Must come before the open below, which takes the DAT path from s.paths.
    locatetext(s.where(), menumain, s.paths);
    {
        // The block ends the life of files before the check for open readers further down, so
        // whatever its destructor closes is closed by then.
        termfiles files(s);
        if (files.dat(pathptr(s.paths.dat)) != 0) return;
        outputmode om(size);
        uint32_t n = datgetcount(s.readers.dat);
        std::string text;
        for (uint32_t p : numbersnear(n, 12)) {
            if (datpage(s.readers.dat, p) != 0) continue;
            // Entries begin at the page start and after every empty line.
            std::string page(datgetpage(s.readers.dat), datgetlen(s.readers.dat));
            // The page "ab", two carriage returns, "cd" gives the starts 0 and 4. A start always
            // lies inside the page, so a break at the very end gives none, and the list stops at
            // 16 to bound the work.
            std::vector<uint32_t> starts = {0};
            for (size_t i = 0; i + 2 < page.size() && starts.size() < 16; i++)
                if (page[i] == '\r' && page[i + 1] == '\r') starts.push_back(uint32_t(i + 2));
            for (uint32_t off : starts)
                if (dattext(s.readers.dat, p, off, text) == 0)
                    showlinks(files, p, off, text.c_str(), out);
            // The whole page as the full-text print passes it.
            showlinks(files, p, 0, page.c_str(), out);
        }
        // Thirteen bytes, the last one half of a two-byte character, at an offset that puts them
        // just below 2^32.
        showlinks(files, 1, 0xFFFFFFF0u, "\xF7\xDA\xF7\xDB\xF7\xDC\xF7\xDD\xF7\xDE\xF7\xDF\xF7",
                  out);
    }
    for (const readerkind &k : readerkinds())
        if (k.isopen(s.readers)) fault("the link display left a file open");
}

namespace {

// The parts of a search input: two 2-byte lengths, then IDX, LST and DAT.
struct searchparts {
    std::string idx, lst, dat;
};
// Ten bytes starting 03 00 02 00 leave six, split into 3, 2 and 1. Each length is cut to what is
// left, the first before the second, so the parts never overlap; under four bytes all three are
// empty.
searchparts splitsearch(const uint8_t *data, size_t size) {
    std::string in(reinterpret_cast<const char *>(data), size);
    size_t a = size >= 2 ? size_t(data[0] | data[1] << 8) : 0;
    size_t b = size >= 4 ? size_t(data[2] | data[3] << 8) : 0;
    std::string rest = in.substr(std::min<size_t>(size, 4));
    a = std::min(a, rest.size());
    b = std::min(b, rest.size() - a);
    return {rest.substr(0, a), rest.substr(a, b), rest.substr(a + b)};
}

} // namespace

void fuzzsearch(const uint8_t *data, size_t size) {
    searchparts in = splitsearch(data, size);
    const std::string dict = scratchdir() + "/dict";
    // The empty name comes first because it makes the directory the others go into. From the
    // second input on they exist already and mkdir's failure does not matter.
    for (const char *sub : {"", "/index", "/list", "/data"})
        ::mkdir((dict + sub).c_str(), 0755);
    const idxrow &row = idxtab[0];
    const menurow &menu = menutab[0];
    savefile((dict + "/index/" + row.idxname).c_str(), in.idx);
    // The same bytes serve as the forward and the reverse index, so one input reaches both kinds
    // of search.
    savefile((dict + "/index/" + row.revidxname).c_str(), in.idx);
    savefile((dict + "/list/" + row.lstname).c_str(), in.lst);
    savefile((dict + "/data/" + menu.datname).c_str(), in.dat);
    session s({dict});
    request rq;
    rq.code = settings.kcode;
    rq.verbose = size & 1;
    printwriter out(rq.verbose);
    termsetup(s, rq);
    // Only the width is varied here; the code stays as it was, since rq.code has been taken from
    // it.
    int16_t width = settings.width;
    settings.width = static_cast<int16_t>(size % 3 == 0 ? 0 : 8 + size % 70);

    // Terms from the keys the index holds, as typed for each match kind;
    // a term the conversion refuses would end the program (usage text).
    const auto *id = reinterpret_cast<const uint8_t *>(in.idx.data());
    std::vector<std::string> keys;
    for (size_t off : {size_t(word(id, in.idx.size(), 0)), size_t(72), in.idx.size() / 2})
        if (std::string k = keyat(id, in.idx.size(), off); !k.empty()) keys.push_back(k);
    // Added whatever the index holds, so the searches run even when it gives no key. The bytes are
    // あ in Shift-JIS.
    keys.push_back("\x82\xa0");
    // At most four keys, each in four forms and three modes, make 48 searches for one input.
    for (resultmode mode : {resultmode::entries, resultmode::keys, resultmode::heads}) {
        rq.mode = mode;
        for (const std::string &k : keys)
            for (const std::string &term : {k, k + "*", "*" + k, k.substr(0, 2) + "*"}) {
                int kind;
                if (searchkey(s.key, term.c_str(), kind, rq.code, out))
                    wordsearch(term.c_str(), s, rq, out);
            }
    }
    // The loop leaves the mode at heads, so it is set back before the lists and positions.
    rq.mode = resultmode::entries;
    keylist(s, rq, out);
    headlist(s, rq, out);
    rq.revidx = true;
    keylist(s, rq, out);
    rq.revidx = false;
    // Positions named by the list's records, and some that lie nowhere.
    std::vector<std::string> terms = {"1.0",   "1.5",          "0.0",
                                      "-1.-1", "4294967295.0", "2.99999999999"};
    // Starts at 54 to skip the header, which is as long as a record. The page is at byte 46 of a
    // record and the offset at 50, so 3 and 10 make the term "3.10". With six fixed terms, at most
    // six records are used.
    for (size_t off = 54; off + 54 <= in.lst.size() && terms.size() < 12; off += 54) {
        const auto *r = reinterpret_cast<const uint8_t *>(in.lst.data() + off);
        terms.push_back(std::to_string(get32le(r + 46)) + "." + std::to_string(get32le(r + 50)));
    }
    termsetup(s, rq);
    for (const std::string &t : terms)
        showpos(t.c_str(), s, rq, out);
    showall(s, rq, out);
    kflush();

    // Put back after the flush, since the setting is global and the next input starts from it.
    settings.width = width;
    for (const readerkind &k : readerkinds())
        if (k.isopen(s.readers)) fault("search left a file open");
}

void fuzzdhlink(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    if (linkopen(rs.link, path.c_str()) != 0) return;
    unsigned char rec[linkrecsize];
    // The count is worked out from the file's size here, at 16 bytes a record, and not read from a
    // header.
    for (uint32_t n : numbersnear(uint32_t(size / 16), 8))
        if (linkread(rs.link, n, rec) == 0) sink = touch(rec, sizeof rec);
    kflush();
    if (linkclose(rs.link) != 0 || linkclose(rs.link) != -1) fault("linkclose");
}

void fuzzdn(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    if (dnopen(rs.dn, path.c_str()) != 0) return;
    dnhead(rs.dn);
    numlist l;
    for (uint32_t n : numbersnear(word(data, size, 40), 40))
        if (dnitem(rs.dn, n, l) == 0) sink = touch(l);
    kflush();
    if (dnclose(rs.dn) != 0 || dnclose(rs.dn) != -1) fault("dnclose");
}

// Reads items by number, then walks them in order, then mixes the two, since both use the reader's
// one place in the file.
void fuzzsls(const uint8_t *data, size_t size) {
    readerset rs;
    std::string path = writeinput("in", data, size);
    if (slsopen(rs.sls, path.c_str()) != 0) return;
    slshead(rs.sls);
    sink = slslabelsize(rs.sls);
    numlist l;
    for (uint32_t n : numbersnear(word(data, size, 12), 40))
        if (slsitem(rs.sls, n, l) == 0) sink = touch(l);
    std::vector<unsigned char> item;
    size_t steps = 0;
    for (int r = slsnext(rs.sls, 0, item); r == 0; r = slsnext(rs.sls, 1, item)) {
        mustend("slsnext", ++steps, size);
        sink = touch(item.data(), item.size());
    }
    // Exhausted items stay exhausted.
    if (steps && slsnext(rs.sls, 1, item) == 0) {
        fault("slsnext goes on after its end");
    }
    // A walk and a lookup mixed: the lookup moves the walk's place.
    if (slsnext(rs.sls, 0, item) == 0 && slsitem(rs.sls, 1, l) == 0) slsnext(rs.sls, 1, item);
    kflush();
    slsclose(rs.sls);
    if (slsclose(rs.sls) != -1) fault("slsclose");
}

void fuzzgaiji(const uint8_t *data, size_t size) {
    std::string path = writeinput("in", data, size);
    // Set before readgaiji, which is given no path of its own.
    settings.gaijifile = path;
    std::string text(reinterpret_cast<const char *>(data), size);
    {
        outputmode om(size);
        readgaiji(nullptr);
        dumpgaiji();
        setgaiji(text.c_str());
        const char *p = text.c_str();
        size_t steps = 0;
        // Each call must move p on; one that stays where it is would repeat until mustend aborts.
        while (*p) {
            mustend("hexbyte", ++steps, size);
            hexbyte(&p);
        }
        // Substitutes from the file, and the input as text, through the writer.
        puttext("\xF0\xB8\xF7\xDA\xF8\xA9\xF0\x40\xF8\xFF\xF9\xA1\xF0\n");
        puttext(text.c_str());
        putmsg(text.c_str());
    }
    // Cleared before loadgaiji, so that the next input starts from the usual substitutes and not
    // from this one's.
    settings.gaijifile.reset();
    outputreset();
    loadgaiji();
}

void fuzzspelling(const uint8_t *data, size_t size) {
    readerset rs;
    const std::string_view in(reinterpret_cast<const char *>(data), size);
    spellkeys keys(idxgeom{20, 4});
    std::vector<std::string_view> forms;
    std::string first; // the first form filed, cut to the key field
    uint32_t n = 0;
    // The <= gives an empty input one empty line, and an input ending in a newline an empty last
    // line. For "a", newline, "b" the lines start at 0 and 2, and at then becomes 4, past the size
    // of 3.
    for (size_t at = 0; at <= in.size();) {
        size_t end = in.find('\n', at);
        if (end == std::string_view::npos) end = in.size();
        const std::string_view line = in.substr(at, end - at);
        at = end + 1;
        spellforms(line, forms);
        for (std::string_view f : forms) {
            // Forms are views, so they must point into the line itself; this catches one that
            // points into a buffer which may be gone.
            if (f.data() < line.data() || f.data() + f.size() > line.data() + line.size())
                fault("spellforms: a form outside its line");
            if (!spellmatch(line, f, false)) fault("spellmatch: a form of the line not matched");
            if (first.empty() && spellfiled(f) && static_cast<unsigned char>(f[0]) != 0xFF)
                first = f.substr(0, 20);
        }
        n++;
        // n was raised just before, so lines count from 1, while the offsets go round from 0 to 4
        // and different lines share positions.
        const textpos pos{1, n % 5};
        // A line that addhead does not take is filed by add instead, so none is passed over.
        if (!keys.addhead(line, n, pos)) keys.add(line, n, pos);
        spellcut(line);
    }
    idxmemout m;
    if (!keys.build(m)) fault("spellkeys: no index of the keys");
    const std::string path = writeinput(
        "spelling.idx", reinterpret_cast<const uint8_t *>(m.bytes.data()), m.bytes.size());
    // These bytes come from the program's own builder, so unlike a file made of raw input, a
    // refusal here is a fault.
    if (idxopen(rs.idx, path.c_str()) != 0) fault("spellkeys: an index the reader refuses");
    numlist list;
    // A key holding a NUL is cut there as a term would be.
    if (!first.empty() && first.find('\0') == std::string::npos &&
        idxfind(rs.idx, first.c_str(), list) != 0)
        fault("spellkeys: the first form filed is not found");
    idxclose(rs.idx);
}

void fuzzkana(const uint8_t *data, size_t size) {
    std::string term(reinterpret_cast<const char *>(data), size);
    const char *t = term.c_str(); // up to the first NUL
    int16_t kcode = settings.kcode;
    keystate ks;
    for (int16_t k = 0; k < 4; k++) {
        // tosjis is given no code, so the setting is changed for each round; searchkey gets the
        // same code as an argument.
        settings.kcode = k;
        if (const char *s = tosjis(t)) {
            // Copied, so that the term does not depend on the converter's buffer during the calls
            // that follow.
            std::string sj = s;
            kanabound(ks, sj.c_str());
        }
        // Starts outside the valid 0 to 2, so a key returned without its kind being set is caught
        // below.
        int kind = -1;
        if (const char *key = searchkey(ks, t, kind, k, printsink())) {
            if (std::strlen(key) > 20 || kind < 0 || kind > 2) fault("searchkey: bad key or kind");
        }
        kanabound(ks, t);
        kflush();
    }
    settings.kcode = kcode;
    int kind;
    // A null term, in the restored code, has to be survived too.
    searchkey(ks, nullptr, kind, kcode, printsink());
}

void fuzzhttp(const uint8_t *data, size_t size) {
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    httphead h;
    const httpstep st = httpparse(all, h);
    // Status 0 is a complete head, above 0 a refusal, and below 0 a head that needs more bytes. A
    // complete one may not claim more bytes than were given.
    if (st.status == 0 && (st.len > all.size() || st.len > httpheadmax))
        fault("httpparse: a head past its bytes or its limit");
    if (st.status == 0 && h.body == httpbody::length && h.bodylen > httpbodymax)
        fault("httpparse: a body over the limit taken");
    // A part of the input: a head complete there is the same head, a
    // refusal there a refusal.
    for (size_t cut : {size / 2, size > 0 ? size - 1 : 0}) {
        // Parsed into a head of its own, so that h still holds the result for all the bytes when
        // the two are compared.
        httphead part;
        const httpstep ps = httpparse(all.substr(0, cut), part);
        if (ps.status == 0 && (st.status != 0 || ps.len != st.len || part.path != h.path))
            fault("httpparse: a head that more bytes change");
        if (ps.status > 0 && st.status <= 0) fault("httpparse: a refusal that more bytes undo");
    }
    if (st.status == 0) {
        const std::string_view body = all.substr(st.len);
        const httpstep cs = httpchunks(body);
        if (cs.status == 0 && cs.len > body.size()) fault("httpchunks: a body past its bytes");
        // An empty file can satisfy no range, so any 206 for size 0 is a fault; 2^40 shows
        // positions cut to 32 bits.
        for (uint64_t fsize : {uint64_t(0), uint64_t(1), uint64_t(100), uint64_t(1) << 40}) {
            const httprange r = httprangeof(h, fsize);
            if (r.status == 206 && (r.first > r.last || r.last >= fsize))
                fault("httprangeof: a range outside the file");
        }
    }
}

#if KOTOMARU_FTS
// Here the input is the database and the queries are fixed: words, a phrase, a single letter, and
// 食べ and 食べる in UTF-8.
void fuzzfts(const uint8_t *data, size_t size) {
    readerset rs;
    const std::string path = writeinput("in.db", data, size);
    if (ftsopen(rs.fts, path.c_str()) != 0) return;
    std::vector<ftshit> hits;
    for (const char *q : {"eat", "to eat", "\"to eat\" food", "e", "\xE9\xA3\x9F\xE3\x81\xB9",
                          "\xE9\xA3\x9F\xE3\x81\xB9\xE3\x82\x8B"})
        rs.fts.query(q, hits);
    // The same word again with a limit of one hit, into the list the earlier queries filled.
    rs.fts.query("eat", hits, 1);
    ftshead(rs.fts);
    kflush();
    if (ftsclose(rs.fts) != 0 || ftsclose(rs.fts) != -1) fault("ftsclose");
}
#endif

const fuzztarget fuzztargets[] = {
    {"idx", fuzzidx, 0, 112},        {"lst", fuzzlst, 0, 112},
    {"dat", fuzzdat, 0, 44},         {"inf", fuzzinf, 0, 128},
    {"links", fuzzlinks, 0, 128},    {"dhlink", fuzzdhlink, 0, 36},
    {"dn", fuzzdn, 0, 100},          {"sls", fuzzsls, 0, 96},
    {"gaiji", fuzzgaiji, 0, 24},     {"kana", fuzzkana, 0, 24},
    {"search", fuzzsearch, 0, 128},  {"source", fuzzsource, 0, 64},
    {"edict", fuzzedict, 0, 64},     {"kanjidic", fuzzkanjidic, 0, 64},
    {"options", fuzzoptions, 0, 32}, {"spelling", fuzzspelling, 0, 48},
    {"http", fuzzhttp, 0, 64},
#if KOTOMARU_FTS
    {"fts", fuzzfts, 0, 100},
#endif
};
// Taken from the table itself, so it stays right when the full-text entry is compiled in or out.
const size_t fuzztargetcount = sizeof fuzztargets / sizeof fuzztargets[0];

// Null for an unknown name, which the caller must check before it uses run.
const fuzztarget *fuzzfind(const std::string &name) {
    for (const fuzztarget &t : fuzztargets)
        if (name == t.name) return &t;
    return nullptr;
}
