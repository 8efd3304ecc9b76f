// Writes a large main dictionary for timing the suffix index build: n keys
// (readings of 4 to 14 kana, so that many fill the 20-byte key field), their
// list, text and forward index, with the project's own writers.
//   mkrevbench DIR [N]   (N = 1000000 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "files/datwrite.h"
#include "files/idxwrite.h"
#include "files/lstwrite.h"

namespace {

// Hiragana あ..ん as Shift-JIS second bytes (after 0x82), every other one.
unsigned char kana(unsigned v) {
    return static_cast<unsigned char>(0xA0 + 2 * (v % 41));
}

std::string hira(const std::vector<unsigned> &digits) {
    std::string s;
    for (unsigned d : digits) {
        s += '\x82';
        s += static_cast<char>(kana(d));
    }
    return s;
}

// The same reading in katakana, as some entry texts begin.
std::string kata(const std::string &h) {
    std::string s = h;
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        auto t = static_cast<unsigned char>(s[i + 1]);
        s[i] = '\x83';
        s[i + 1] = static_cast<char>(t <= 0xDD ? t - 0x5F : t - 0x5E);
    }
    return s;
}

bool save(const std::string &p, const std::string &bytes) {
    makedirs(dirof(p));
    if (savefile(p.c_str(), bytes) == 0) return true;
    std::fprintf(stderr, "mkrevbench: cannot write %s\n", p.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkrevbench DIR [N]\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    const unsigned long n = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    if (n > 41ul * 41 * 41 * 41) {
        std::fprintf(stderr, "mkrevbench: at most %lu keys\n", 41ul * 41 * 41 * 41);
        return 2;
    }

    std::vector<std::string> pages(1);
    std::vector<lstentry> lst;
    std::vector<std::pair<std::string, uint32_t>> keys; // reading, record
    lst.reserve(n);
    keys.reserve(n);
    uint32_t seed = 12345;
    for (unsigned long i = 0; i < n; i++) {
        // Four digits base 41 make the reading unique; a pseudo-random tail
        // of 0 to 10 kana makes its length and its ending vary.
        std::vector<unsigned> d = {unsigned(i / 68921 % 41), unsigned(i / 1681 % 41),
                                   unsigned(i / 41 % 41), unsigned(i % 41)};
        seed = seed * 1103515245u + 12345u;
        for (unsigned k = (seed >> 16) % 11; k > 0; k--) {
            seed = seed * 1103515245u + 12345u;
            d.push_back((seed >> 16) % 41);
        }
        const std::string reading = hira(d);
        // Every fourth entry has no 【 in its headword: the builder then
        // reads the first line of its text.
        const bool bracket = i % 4 != 0;
        const std::string head = bracket ? reading + "【字】" : "見出し語";
        const std::string text =
            (bracket ? reading + "【字】" : kata(reading) + "漢") + "\r説明\r\r";
        if (pages.back().size() + text.size() > 32000) pages.emplace_back();
        lst.push_back({head, -1, uint32_t(pages.size()), uint32_t(pages.back().size())});
        pages.back() += text;
        keys.emplace_back(reading, uint32_t(i + 1));
    }
    // Byte order of the readings is the index's order of their cut keys.
    std::sort(keys.begin(), keys.end());
    std::vector<idxentry> entries;
    entries.reserve(n);
    for (const auto &[k, rec] : keys)
        entries.push_back({k, {rec}});
    keys.clear();

    const std::string idx = idxbuild(entries, idxgeom{20, 32});
    if (idx.empty()) {
        std::fprintf(stderr, "mkrevbench: the index does not fit the format\n");
        return 1;
    }
    const idxrow &row = idxtab[idxwhole];
    if (!save(dir + makepath(nullptr, indexdir, row.idxname), idx) ||
        !save(dir + makepath(nullptr, listdir, row.lstname), lstbuild(lst)) ||
        !save(dir + makepath(nullptr, datadir, menutab[menumain].datname), datbuild(pages)))
        return 1;
    std::printf("%lu keys, %zu text pages, index %zu bytes\n", n, pages.size(), idx.size());
    return 0;
}
