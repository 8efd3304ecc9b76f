// Writes a large main dictionary for the benchmarks with the project's own
// writers, and beside it the same keys and text as plain files for the
// standard tools the benchmarks compare with.
//
//   mkbench DIR [ENTRIES]
//
// DIR receives data/ (dh01.dat, dh01.inf, dhlink01.tbl), index/db100000.idx,
// list/d100000.lst, multim/fractal/, and: keys.txt (one line per entry, key
// in UTF-8, tab, page.offset, sorted by bytes), text.sjis (every page's text
// as -p prints it, LF line ends) and terms (shell assignments of the terms).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "files/datwrite.h"
#include "files/dhlinkformat.h"
#include "files/dhlinkwrite.h"
#include "files/idxwrite.h"
#include "files/infwrite.h"
#include "files/lstwrite.h"

namespace {

// Plain syllables: their romanised forms concatenate without ambiguity.
const char *const consonants[] = {"", "k", "s", "t", "n", "h", "m", "r"};
const char *const vowels[] = {"a", "i", "u", "e", "o"};
const std::string kana =
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもらりるれろ";
// The same in UTF-8, three bytes each, for the plain-text key file.
const std::string kana8 = reinterpret_cast<const char *>(
    u8"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもらりるれろ");

struct word {
    std::string key;  // Shift-JIS
    std::string roma; // the same typed in romanised form
    std::string utf8; // the same in UTF-8
};

uint64_t rng = 0x2545F4914F6CDD1Dull;
uint32_t next(uint32_t n) {
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    return static_cast<uint32_t>(rng % n);
}

word makeword() {
    word w;
    const uint32_t len = 3 + next(5); // 3 to 7 syllables, at most 14 bytes
    for (uint32_t i = 0; i < len; i++) {
        const uint32_t c = next(8), v = next(5);
        w.key += kana.substr((c * 5 + v) * 2, 2);
        w.utf8 += kana8.substr((c * 5 + v) * 3, 3);
        w.roma += std::string(consonants[c]) + vowels[v];
    }
    return w;
}

bool save(const std::string &dir, const std::string &rel, const std::string &bytes) {
    const std::string path = dir + "/" + rel;
    if (savefile(path.c_str(), bytes) == 0) return true;
    std::fprintf(stderr, "mkbench: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkbench DIR [ENTRIES]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long count = argc > 2 ? std::atol(argv[2]) : 200000;
    if (count < 1) return 2;
    const linkkind &figkind = linkkinds[linkfig];
    for (const char *sub : {datadir, indexdir, listdir, figkind.dir})
        if (!makedirs(dir + "/" + sub)) {
            std::fprintf(stderr, "mkbench: cannot create %s/%s\n", dir.c_str(), sub);
            return 1;
        }

    // Distinct keys in byte order: entries are laid out in key order, as a
    // dictionary is.
    std::map<std::string, word> words;
    while (static_cast<long>(words.size()) < count) {
        word w = makeword();
        words.emplace(w.key, w);
    }

    const std::string figure = {char(linkmarklead), char(figkind.mark)}, figuretext = "〔図版〕";
    std::vector<std::string> pages(1);
    std::vector<infpagedesc> inf(1);
    std::vector<lstentry> lst;
    std::vector<idxentry> idx;
    std::vector<std::string> keylines;
    std::string keys, text;
    long n = 0;
    for (const auto &[key, w] : words) {
        const bool fig = n % 100 == 0;
        std::string entry = key + "【見出" + std::to_string(n) + "】\r" + "これは" + key +
                            "の説明である。用例を示す。" + (fig ? figure : "") + "\r";
        if (pages.back().size() + entry.size() + 1 > 30000) {
            pages.emplace_back();
            inf.emplace_back();
        }
        const auto page = static_cast<uint32_t>(pages.size());
        const auto offset = static_cast<uint32_t>(pages.back().size());
        if (fig)
            inf.back().links.push_back(
                {offset + static_cast<uint32_t>(entry.size()) - 3, 2, 0, 1, "0001"});
        pages.back() += entry + "\r";
        lst.push_back({"見出" + std::to_string(n), -1, page, offset});
        idx.push_back({key, {static_cast<uint32_t>(n + 1)}});
        keylines.push_back(w.utf8 + "\t" + std::to_string(page) + "." + std::to_string(offset) +
                           "\n");
        n++;
    }
    for (const std::string &p : pages) {
        std::string t = p;
        size_t at;
        while ((at = t.find(figure)) != std::string::npos)
            t.replace(at, 2, figuretext);
        for (char &c : t)
            if (c == '\r') c = '\n';
        while (t.size() >= 2 && t[t.size() - 1] == '\n' && t[t.size() - 2] == '\n')
            t.pop_back();
        text += t + "\n";
    }

    std::sort(keylines.begin(), keylines.end());
    for (const std::string &l : keylines)
        keys += l;

    // The exact term is one from the middle of the index. Terms are typed
    // romanised and the key file is UTF-8, so that every command line is
    // valid UTF-8 for the timing tool.
    auto mid = words.begin();
    std::advance(mid, words.size() / 2);
    const std::string terms = "exact=" + mid->second.roma + "\nexactkey='" + mid->second.utf8 +
                              "'\nprefix=ka\nprefixkey='" + kana8.substr(15, 3) + "'\n";
    const menurow &menu = menutab[menumain];
    const idxrow &row = idxtab[idxwhole];
    bool ok =
        save(dir, makepath(nullptr, datadir, menu.datname), datbuild(pages)) &&
        save(dir, makepath(nullptr, datadir, menu.infname), infbuild(inf)) &&
        save(dir, makepath(nullptr, datadir, linktabname(figkind.table)),
             dhlinkbuild({"FIG00001"})) &&
        save(dir, makepath(nullptr, figkind.dir, (std::string("FIG00001.") + figkind.ext).c_str()),
             "figure\n") &&
        save(dir, makepath(nullptr, listdir, row.lstname), lstbuild(lst)) &&
        save(dir, makepath(nullptr, indexdir, row.idxname), idxbuild(idx)) &&
        save(dir, "keys.txt", keys) && save(dir, "text.sjis", text) && save(dir, "terms", terms);
    if (!ok) return 1;
    std::printf("mkbench: %ld entries on %zu pages in %s\n", n, pages.size(), dir.c_str());
    return 0;
}
