// Key and headword listings: every key of an index with its count (-x, -r),
// or every record of a list with its text position (-l), when no term is given.
#include "index/listing.h"

#include "data/lst.h"
#include "driver/catalogue.h"
#include "driver/settings.h"
#include "index/idx.h"
#include "text/output.h"

namespace {

constexpr int headwidth = 42;

// Locates the listing's file for the selected menu, storing it in slot, and
// gives the index title; false (after the message) for a menu without index.
bool locate(bool keys, path_t &slot, const char *&title) {
    if (settings.datno == 0) {
        const idxrow &row = idxtab[settings.idxno];
        title = row.title;
        if (!keys)
            slot = findfile("list", row.lstname);
        else if (settings.revidx)
            slot = row.revidxname ? findfile("index", row.revidxname) : path_t{};
        else
            slot = findfile("index", row.idxname);
        return true;
    }
    if (settings.datno == 1) {
        title = "音訓";
        slot = keys ? findfile("index", "db300000.idx") : findfile("list", "d300000.lst");
        return true;
    }
    putmsg("検索インデックスはありません\n");
    return false;
}

} // namespace

int keylist() {
    const char *title = nullptr;
    path_t &slot = settings.datno == 0 && settings.revidx ? revidxpath : idxpath;
    if (!locate(true, slot, title)) return -1;
    if (idxopen(pathptr(slot)) != 0) return -1;
    if (settings.verbose) {
        putmsgf("《データ=%s, インデックス=%s, 処理=検索キー一覧》\n\n",
                menutab[settings.datno].title, title);
        putmsg("検索キー (候補数)\n");
    }
    // A leaf page that cannot be read ends the listing; it still counts as run.
    idxkeys(settings.verbose);
    idxclose();
    return 0;
}

int headlist() {
    const char *title = nullptr;
    if (!locate(false, lstpath, title)) return -1;
    if (lstopen(pathptr(lstpath)) != 0) return -1;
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
    lstclose();
    return 0;
}
