// Times wildcard patterns on a dictionary's reading index and its suffix
// index: each path of each pattern (the walk with the item readings it
// recovers from the list and the text), against the prefix enumeration
// alone of the pattern's literal prefix, and the key rule alone over every
// key held in memory. Medians of RUNS runs, in milliseconds.
//   patbench DICT [PATTERN...]   (romanised or Shift-JIS; RUNS=21)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/sysio.h"
#include "commands/itemreading.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/idxformat.h"
#include "files/keypattern.h"
#include "files/lst.h"
#include "files/readers.h"

namespace {
readerset rs;
std::string text;
} // namespace

namespace {

int runs = 21;

template <class F> double median(F f) {
    std::vector<double> t;
    for (int i = 0; i < runs; i++) {
        const uint64_t a = sysclockns();
        f();
        t.push_back(double(sysclockns() - a) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The reading of an item as the suffix index builder takes it.
int itemreading(const numlist &list, std::string &r) {
    return list.empty() ? -1 : recreading(rs.lst, rs.dat, list[0], r, text);
}

const char *pathname(patpath p) {
    return p == patpath::prefix ? "prefix" : p == patpath::suffix ? "suffix" : "scan";
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: patbench DICT [PATTERN...]\n");
        return 1;
    }
    if (const char *r = std::getenv("RUNS")) runs = std::max(1, std::atoi(r));
    const std::string dict = argv[1];
    const std::string fwd = dict + "/index/db100000.idx", rev = dict + "/index/db110000.idx";
    if (lstopen(rs.lst, (dict + "/list/d100000.lst").c_str()) != 0 ||
        datopen(rs.dat, (dict + "/data/dh01.dat").c_str()) != 0)
        return 1;
    std::vector<std::string> pats = {"*ka*", "ta?ru", "ka*ta", "?*tou", "*ka", "*a?i*", "**"};
    if (argc > 2) pats.assign(argv + 2, argv + argc);

    // Every key of the reading index, for the rule alone.
    if (idxopen(rs.idx, fwd.c_str()) != 0) return 1;
    const uint32_t keysize = idxlayoutof(*idxgethdr(rs.idx)).keysize;
    std::vector<std::string> keys;
    {
        const char *found = nullptr;
        numlist list;
        for (int next = 0; idxprefix(rs.idx, "", next, found, list) == 0; next = 1)
            keys.emplace_back(found, strnlen(found, keysize));
    }
    std::printf("%zu keys\n", keys.size());
    std::printf("%-10s %-7s %8s %9s %9s %9s\n", "pattern", "path", "items", "walk ms", "prefix ms",
                "rule ms");
    for (const std::string &text : pats) {
        pattern p;
        if (p.compile(text) != patok) {
            std::fprintf(stderr, "patbench: %s is no pattern\n", text.c_str());
            return 1;
        }
        size_t n = 0;
        const double rule = median([&] {
            n = 0;
            for (const std::string &k : keys)
                n += patkey(p, k, keysize, keyorder::forward) != patno;
        });
        for (patpath path : {patpath::prefix, patpath::suffix, patpath::scan}) {
            if (path == patpath::prefix && p.prefix().empty()) continue;
            if (path == patpath::suffix && p.suffix().empty()) continue;
            idxclose(rs.idx);
            if (idxopen(rs.idx, (path == patpath::suffix ? rev : fwd).c_str()) != 0) return 1;
            std::vector<patfound> out;
            const double walk = median([&] {
                out.clear();
                patwalk(rs.idx, p, path, itemreading, out);
            });
            double prefix = 0;
            if (path == patpath::prefix) {
                const std::string start = patstart(p, path, keysize);
                prefix = median([&] {
                    const char *found = nullptr;
                    numlist list;
                    for (int next = 0; idxprefix(rs.idx, start.c_str(), next, found, list) == 0;
                         next = 1) {
                    }
                });
            }
            std::printf("%-10s %-7s %8zu %9.2f %9.2f %9.2f\n", text.c_str(), pathname(path),
                        out.size(), walk, prefix, path == patpath::scan ? rule : 0.0);
        }
    }
    idxclose(rs.idx);
    lstclose(rs.lst);
    datclose(rs.dat);
    return 0;
}
