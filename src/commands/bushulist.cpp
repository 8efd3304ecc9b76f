// Radical list (-b): the labels of list/dl330.sls in file order, each with
// its position in the file written as the kanji search's ".number" form.
#include "commands/bushulist.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/catalogue.h"
#include "base/settings.h"
#include "files/reader.h"
#include "files/sls.h"
#include "text/output.h"

namespace {
// The widest label an item can hold: an item is at most this long.
constexpr uint32_t labelmax = 65535;
} // namespace

int bushulist() {
    locatebushulist();
    if (slsopen(pathptr(bushusls2path)) != 0) return -1;
    closeguard cs(slsclose);
    const uint32_t labelsize = slslabelsize();
    if (settings.verbose) {
        putmsgf("《データ=%s, インデックス=%s, 処理=部首一覧》\n\n", menutab[menukanji].title,
                "部首リスト");
        putmsgf("%-*s\t%s\n", static_cast<int>(std::min(labelsize, labelmax)), "見出し",
                "部首番号");
    }
    long k = 0;
    std::vector<unsigned char> item;
    for (int flag = 0; slsnext(flag, item) == 0; flag = 1) {
        k++;
        // The label ends at its NUL or after labelsize bytes, never beyond the item.
        const auto len = static_cast<int>(std::min<size_t>(labelsize, item.size()));
        putmsgf("%-.*s\t.%ld\n", len, reinterpret_cast<const char *>(item.data()), k);
    }
    kputc('\n');
    if (settings.verbose) putmsgf("%ld件の結果が表示されました\n\n", k);
    return 0;
}
