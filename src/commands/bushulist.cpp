// Radical list (-b): the labels of list/dl330.sls in file order, each with
// its position in the file written as the kanji search's ".number" form.
#include "commands/bushulist.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/catalogue.h"
#include "files/sls.h"

namespace {
// The widest label an item can hold: an item is at most this long.
constexpr uint32_t labelmax = 65535;
} // namespace

int bushulist(session &s, const request &rq, resultwriter &out) {
    const routeto route(s, out);
    locatebushulist(s.where(), s.paths);
    termfiles files(s);
    if (files.open(filekind::sls, pathptr(s.paths.bushusls2)) != 0) return -1;
    const uint32_t labelsize = slslabelsize(s.readers.sls);
    resultheading h;
    h.op = resultop::radicals;
    h.data = menutab[menukanji].title;
    h.index = "部首リスト";
    out.heading(h);
    if (rq.verbose)
        out.columns(resultcols::radicals, static_cast<int>(std::min(labelsize, labelmax)));
    long k = 0;
    std::vector<unsigned char> item;
    for (int flag = 0; slsnext(s.readers.sls, flag, item) == 0; flag = 1) {
        k++;
        // The label ends at its NUL or after labelsize bytes, never beyond the item.
        const char *label = item.empty() ? "" : reinterpret_cast<const char *>(item.data());
        const size_t len = strnlen(label, std::min<size_t>(labelsize, item.size()));
        out.radicalline({label, len}, k);
    }
    out.closing(static_cast<uint64_t>(k), true);
    return 0;
}
