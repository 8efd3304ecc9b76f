// The full-text index builder: the entries of the two texts walked page by
// page in text order (each page's entry starts, merged with the positions
// its list names), converted to UTF-8 and handed to the database writer,
// which builds under a temporary name and a lock (files/ftswrite.h).
#include "commands/textindex.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "base/catalogue.h"
#include "base/settings.h"
#include "base/status.h"
#include "commands/indexbuild.h"
#include "files/dat.h"
#include "files/lst.h"
#include "text/fail.h"
#include "text/intr.h"
#include "text/output.h"

#if KOTOMARU_FTS
namespace {

// List records read at a time.
constexpr uint32_t recchunk = 1024;

// Past the CRs at at: where the entry at or after it begins.
uint32_t entryat(const char *data, uint32_t len, uint32_t at) {
    while (at < len && data[at] == '\r')
        at++;
    return at;
}

// Hands the messages on, noting whether a failure came (a lookup that the
// system failed leaves it unknown whether the file is there).
class watched final : public msgsink {
  public:
    explicit watched(msgsink &to) : to_(to) {}
    void failure(const char *msg) override {
        failed = true;
        to_.failure(msg);
    }
    bool failed = false;

  private:
    msgsink &to_;
};

bool before(textpos a, textpos b) {
    return a.page != b.page ? a.page < b.page : a.offset < b.offset;
}

} // namespace

textentries::textentries(session &s, void (*began)(int menu)) : s_(s), began_(began) {}

bool textentries::begin(int menu) {
    files_.reset();
    listed_.clear();
    nextlisted_ = 0;
    offsets_.clear();
    nextoffset_ = 0;
    page_ = 0;
    menu_ = menu;
    const char *datname = menutab[menu].datname;
    const char *lstname = menu == menumain ? idxtab[idxwhole].lstname : kanjitab.lstname;
    watched msgs(s_.msgs());
    const path_t dat = findfile(s_.dirs(), datadir, datname, &msgs);
    const path_t lst = findfile(s_.dirs(), listdir, lstname, &msgs);
    if (msgs.failed) {
        failed_ = true;
        return false;
    }
    // The kanji dictionary is indexed where the dictionary has it.
    if (!dat && menu != menumain) return false;
    files_.emplace(s_);
    if (began_) began_(menu);
    if (files_->dat(pathptr(dat)) != 0) {
        failed_ = true;
        return false;
    }
    if (lst) {
        if (files_->lst(pathptr(lst)) != 0) {
            failed_ = true;
            return false;
        }
        std::vector<lstrec> recs(recchunk);
        for (uint32_t first = 1;; first += recchunk) {
            const long got = lstblock(s_.readers.lst, first, recchunk, recs.data());
            for (long i = 0; i < got; i++) {
                const lstrec &rec = recs[size_t(i)];
                // A kanji page is the kanji dictionary's entry, found there.
                if (lstkanjipage(rec) == -1) listed_.push_back(lstrawpos(rec));
            }
            if (got < long(recchunk) || first > UINT32_MAX - recchunk) break;
        }
        std::sort(listed_.begin(), listed_.end(), before);
    }
    return true;
}

bool textentries::loadpage() {
    datreader &dat = s_.readers.dat;
    const uint32_t count = datgetcount(dat);
    offsets_.clear();
    nextoffset_ = 0;
    while (offsets_.empty()) {
        if (page_ >= count) return false;
        page_++;
        if (intrpending) return false;
        if (datpage(dat, page_) != 0) {
            s_.msgs().failf("DAT: \"%lu.0\"が見つかりません\n", static_cast<unsigned long>(page_));
            failed_ = true;
            return false;
        }
        const char *data = datgetpage(dat);
        const uint32_t len = datgetlen(dat);
        for (uint32_t at = entryat(data, len, 0); at < len;
             at = entryat(data, len, datentryend(dat, at) + 1))
            offsets_.push_back(at);
        // The positions the list names on this page that lie inside it.
        while (nextlisted_ < listed_.size() && listed_[nextlisted_].page < page_)
            nextlisted_++;
        const size_t was = offsets_.size();
        for (; nextlisted_ < listed_.size() && listed_[nextlisted_].page == page_; nextlisted_++)
            if (listed_[nextlisted_].offset < len) offsets_.push_back(listed_[nextlisted_].offset);
        if (offsets_.size() > was) {
            std::sort(offsets_.begin(), offsets_.end());
            offsets_.erase(std::unique(offsets_.begin(), offsets_.end()), offsets_.end());
        }
    }
    return true;
}

int textentries::next(ftsentry &e) {
    for (;;) {
        if (failed_) return -1;
        if (menu_ < 0 && !begin(menumain)) return -1;
        if (nextoffset_ < offsets_.size()) break;
        if (loadpage()) continue;
        if (failed_) return -1;
        if (intrpending) return 0; // the build sees the interrupt itself
        if (menu_ == menumain && begin(menukanji)) continue;
        files_.reset();
        return failed_ ? -1 : 0;
    }
    const uint32_t off = offsets_[nextoffset_++];
    if (dattext(s_.readers.dat, page_, off, text_) != 0) {
        s_.msgs().failf("DAT: \"%lu.%lu\"が見つかりません\n", static_cast<unsigned long>(page_),
                        static_cast<unsigned long>(off));
        failed_ = true;
        return -1;
    }
    e.menu = menu_;
    e.pos = {page_, off};
    e.text.clear();
    textutf8(e.text, text_);
    return 1;
}

namespace {

void putstep(int menu) {
    putmsgf("STEP%d: %sの項目を登録しています...\n", menu == menumain ? 1 : 2, menutab[menu].title);
}

int build(session &s, const char *outname) {
    const std::time_t start = std::time(nullptr);
    {
        // The main text must open, as the other builds' files must.
        termfiles files(s);
        if (files.dat(pathptr(findfile(s.dirs(), datadir, menutab[menumain].datname, &s.msgs()))) !=
            0)
            return exitusage;
    }
    putmsg("《全文インデックスファイル作成》\n");
    textentries src(s, putstep);
    switch (ftsbuild(outname, src)) {
    case ftsbuilt:
        putmsgf("全文インデックスファイル %s が作成されました\n", outname);
        putfinished(start);
        return exitok;
    case ftsbusy:
        putfailf("%s: このディレクトリでは別の全文インデックス作成が実行中です\n", progname);
        return exitfailed;
    case ftsstopped:
        intrcheck();
        [[fallthrough]];
    default:
        putcreatefail(outname);
        return exitfailed;
    }
}

} // namespace

int buildfulltext(session &s, const char *outname) {
    if (!outname) return exitfailed;
    try {
        return build(s, outname);
    } catch (const std::bad_alloc &) {
        putfailf("%s: メモリーが足りません\n", progname);
        return exitfailed;
    }
}
#else
int buildfulltext(session &, const char *) {
    putfailf("%s: この版には全文インデックスがありません\n", progname);
    return exitfailed;
}
#endif
