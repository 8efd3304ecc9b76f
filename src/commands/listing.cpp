// Key and headword listings: every key of an index with its count (-x, -r),
// or every record of a list with its text position (-l), when no term is given.
#include "commands/listing.h"

#include "base/catalogue.h"
#include "base/settings.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/reader.h"
#include "text/fail.h"
#include "text/output.h"

namespace {

constexpr int headwidth = lstheadsize;

void noindex() {
    putfail("検索インデックスはありません\n");
}

} // namespace

int keylist() {
    const char *title = nullptr;
    const path_t *path = locatekeys(title);
    if (!path) {
        noindex();
        return -1;
    }
    if (idxopen(pathptr(*path)) != 0) return -1;
    closeguard ci(idxclose);
    if (settings.verbose) {
        putmsgf("《データ=%s, インデックス=%s, 処理=検索キー一覧》\n\n",
                menutab[settings.datno].title, title);
        putmsg("検索キー (候補数)\n");
    }
    // A leaf page that cannot be read ends the listing; it still counts as run.
    idxkeys(settings.verbose);
    return 0;
}

int headlist() {
    const char *title = nullptr;
    const path_t *path = locateheads(title);
    if (!path) {
        noindex();
        return -1;
    }
    if (lstopen(pathptr(*path)) != 0) return -1;
    closeguard cl(lstclose);
    if (settings.verbose) {
        putmsgf("《データ=%s, インデックス=%s, 処理=見出し一覧》\n\n",
                menutab[settings.datno].title, title);
        putmsgf("%-*s\t%s\n", headwidth, "見出し", "ページ位置");
    }
    uint32_t count = 0;
    lstrec rec;
    // A record that cannot be read is taken as the end of the list.
    for (int flag = 0; lstnext(flag, rec) == 0; flag = 1) {
        std::string_view head = lstheadword(rec);
        const int len = static_cast<int>(head.size());
        const int32_t kanji = lstkanjipage(rec);
        if (kanji == -1) {
            textpos pos = lstrawpos(rec);
            putmsgf("%-*.*s\t%ld.%ld\n", headwidth, len, head.data(), static_cast<long>(pos.page),
                    static_cast<long>(pos.offset));
        } else {
            putmsgf("%-*.*s\t-m2 %ld.0\n", headwidth, len, head.data(), static_cast<long>(kanji));
        }
        count++;
    }
    kputc('\n');
    if (settings.verbose) putmsgf("%ld件の結果が表示されました\n\n", static_cast<long>(count));
    return 0;
}
