// Spelling index builder (--build-spelling): the written forms of every
// record of the whole dictionary's list, taken from its headword or, where
// the headword was cut to its field, from the first line of its text, and
// filed in a new IDX file (files/spelling.h) of the forward index's
// geometry. The keys are sorted within a memory budget, as the suffix
// index's are: above it in sorted runs in scratch files beside the index,
// merged back. The file appears under its name only when complete, and a
// lock file keeps a second build out of the directory meanwhile.
#include "commands/spellbuild.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/wfile.h"
#include "commands/indexbuild.h"
#include "commands/revsort.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/lst.h"
#include "files/spelling.h"
#include "text/fail.h"
#include "text/intr.h"
#include "text/output.h"

namespace {

constexpr const char *lockname = "spell.lock";
// List records read at a time; the buffer of the file written.
constexpr uint32_t recchunk = 1024;
constexpr size_t iochunk = 65536;

// At a safe point of the walk: an interrupt first removes the files the
// build has not finished (exit runs no destructors), then ends the run.
void intrpoint() {
    if (!intrpending) return;
    droptemps();
    intrcheck();
}

// Every byte the sort of the keys holds at once, unless set (spellbudget).
constexpr size_t defaultbudget = size_t(24) << 20;
size_t budget = defaultbudget;

// The keys, sorted within the budget (spilled to "<index>.XXXXXX" beside
// the index above it), as 32-byte strings in their order (spellitemto).
class sortedkeys {
  public:
    sortedkeys(size_t budget, std::string runbase) : sort_(budget, std::move(runbase), intrpoint) {}
    // Where spellkeys hands each key.
    spellkeys::itemsink sink() {
        return [this](const spellkeys::item &it, uint64_t at) {
            unsigned char b[spellitemsize];
            spellitemto(it, at, b);
            if (!sort_.add(b, sizeof b)) failed_ = true;
        };
    }
    bool ok() const { return !failed_; }
    bool sort() { return sort_.sort(); }
    // The keys in order, as the index files them, to fn.
    bool each(size_t keysize, const spellgroups::keyfn &fn) {
        visit v(keysize, fn);
        return sort_.drain(v) && v.groups.finish();
    }

  private:
    struct visit final : recsink {
        visit(size_t keysize, const spellgroups::keyfn &fn) : groups(keysize, fn) {}
        bool put(const unsigned char *p, size_t n) override {
            if (n != spellitemsize) return false;
            uint64_t at = 0;
            const spellkeys::item it = spellitemof(p, at);
            return groups.put(it, at);
        }
        spellgroups groups;
    };
    recsort sort_;
    bool failed_ = false;
};

// The index of the sorted keys into out, in the geometry g.
bool buildindex(sortedkeys &keys, const idxgeom &g, idxout &out) {
    if (!keys.sort()) return false;
    // The keys counted (the writer wants the counts first), then written.
    const size_t keysize = std::min<size_t>(g.keysize, idxmaxkey);
    uint64_t nkeys = 0, nnums = 0;
    if (!keys.each(keysize, [&](std::string_view, const numlist &nums) {
            nkeys++;
            nnums += nums.size();
            return true;
        }))
        return false;
    idxwriter w(nkeys, nnums, g, out);
    if (!w.ok()) return false;
    return keys.each(keysize, [&](std::string_view key, const numlist &nums) {
        return w.add(key, nums.data(), nums.size());
    }) && w.finish();
}

// The index goes to its file as the writer composes it.
class fileout final : public idxout {
  public:
    explicit fileout(wfile &w) : w_(w) {}
    bool seek(uint64_t pos) override { return w_.seek(pos); }
    bool write(const void *p, size_t n) override {
        intrpoint();
        return w_.write(p, n);
    }
    bool writeat(uint64_t pos, const void *p, size_t n) override { return w_.writeat(pos, p, n); }
    bool readat(uint64_t pos, void *p, size_t n) override { return w_.readat(pos, p, n) == n; }

  private:
    wfile &w_;
};

// Every record of the open list into keys; false when a record cannot be
// read, or a text (after its message).
bool walklist(readerset &rs, spellkeys &keys, const sortedkeys &sorted) {
    const uint64_t room = lstroom(rs.lst);
    const uint32_t last = room > UINT32_MAX ? UINT32_MAX : uint32_t(room);
    std::vector<lstrec> recs(recchunk);
    std::string text;
    for (uint32_t first = 1; first <= last && first != 0;) {
        const uint32_t want = std::min<uint32_t>(recchunk, last - first + 1);
        const long got = lstblock(rs.lst, first, want, recs.data());
        if (got <= 0) return false;
        for (long i = 0; i < got; i++) {
            intrpoint();
            const lstrec &rec = recs[size_t(i)];
            const uint32_t n = first + uint32_t(i);
            // The field whole: the walk stops at its NUL.
            const char *field = reinterpret_cast<const char *>(rec.raw);
            const textpos pos = lstpos(rec);
            if (keys.addhead(std::string_view(field, lstheadsize), n, pos)) continue;
            const std::string_view head = lstheadword(rec);
            if (dattext(rs.dat, pos.page, pos.offset, text) != 0) {
                const std::string h(head);
                putfailf("DAT: \"%s\"が見つかりません\n", h.c_str());
                return false;
            }
            keys.add(text, n, pos);
        }
        first += uint32_t(got);
        if (!sorted.ok()) return false; // a run of the sort could not be written
    }
    return true;
}

int build(readerset &rs, const char *outname) {
    const std::time_t start = std::time(nullptr);
    const idxheader *h = idxgethdr(rs.idx);
    if (!h) {
        putheaderfail();
        return -1;
    }
    const idxlayout l = idxlayoutof(*h);
    putmsg("《表記インデックスファイル作成》\n");
    // A second build here would write the same file: it stops before
    // touching anything. Where no lock can be made no file can be either,
    // and the build fails on the index's own message.
    dirlock lock;
    const dirlock::result locked = lock.take(lockname);
    if (locked == dirlock::busy) {
        putfailf("%s: このディレクトリでは別の表記インデックス作成が実行中です\n", progname);
        return -1;
    }
    // A killed build's unfinished index goes: while the lock is ours, no
    // build that lives can own it.
    if (locked == dirlock::held) dropstale(outname);
    // A write past the file-size limit fails as a full disk does.
    ignorefsize();

    putmsg("STEP1: 見出しから表記を集めています...\n");
    const idxgeom g{l.keysize, l.pageitems, l.itemsize, l.pagesize, l.hdrsize};
    sortedkeys sorted(budget, outname);
    spellkeys keys(g, sorted.sink());
    if (!walklist(rs, keys, sorted)) {
        putcreatefail(outname);
        return -1;
    }
    putmsg("STEP2: 表記インデックスを構築しています...\n");
    // Written under a name of its own and put in place only when complete.
    wfile out;
    fileout to(out);
    if (!out.create(outname, iochunk) || !buildindex(sorted, g, to) || !out.commit()) {
        putcreatefail(outname);
        return -1;
    }
    putmsgf("表記インデックスファイル %s が作成されました\n", outname);
    lock.release();
    putfinished(start);
    return 0;
}

} // namespace

int buildspelling(readerset &rs, const char *outname) {
    if (!outname) return -1;
    try {
        return build(rs, outname);
    } catch (const std::bad_alloc &) {
        // The temporary, if any, went with its owner.
        putfailf("%s: メモリーが足りません\n", progname);
        return -1;
    }
}

size_t spellbudget(size_t bytes) {
    const size_t was = budget;
    budget = bytes ? bytes : defaultbudget;
    return was;
}
