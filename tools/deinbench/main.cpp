// Times the deinflection of conjugated terms in one process, with nothing
// else around it (no index, no output): the cost of the rule application
// that a lookup of a conjugated term adds.
//
//   deinbench [ROUNDS]
//
// Each round deinflects every term of the list below many times over; the
// figures are the median of the rounds' per-term times, with the least and
// the most, and the slowest term.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/sysio.h"
#include "text/deinflect.h"
#include "text/utf8.h"

namespace {

// Internal text (the source's literals are stored as Shift-JIS): short and
// long chains, kana and written forms, and terms no rule fits.
const char *const terms[] = {
    "食べた",
    "食べさせられた",
    "読んでいました",
    "行きました",
    "美しくなかった",
    "勉強しませんでした",
    "たべさせられませんでした",
    "いらっしゃいませ",
    "書かされた",
    "よかった",
    "来なかった",
    "持っていってしまった",
    "ねこ",
    "かばん",
    "東京",
    "とうきょう",
};

std::string utf8(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80 || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char buf[8];
        out.append(buf, utf8pair(c, static_cast<unsigned char>(s[i + 1]), buf));
        i++;
    }
    return out;
}

} // namespace

int main(int argc, char **argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    if (rounds < 1) rounds = 1;
    constexpr int reps = 2000;
    size_t sink = deinflect("x").size(); // the rule table is made at the first call
    std::vector<double> perterm;
    std::vector<double> slowest(std::size(terms), 0);
    for (int r = 0; r < rounds; r++) {
        double total = 0;
        for (size_t t = 0; t < std::size(terms); t++) {
            uint64_t start = sysclockns();
            for (int i = 0; i < reps; i++)
                sink += deinflect(terms[t]).size();
            double us = double(sysclockns() - start) / 1e3 / reps;
            total += us;
            slowest[t] = std::max(slowest[t], us);
        }
        perterm.push_back(total / double(std::size(terms)));
    }
    std::sort(perterm.begin(), perterm.end());
    size_t worst = size_t(std::max_element(slowest.begin(), slowest.end()) - slowest.begin());
    std::printf("deinflect: %zu terms, %.2f us per term (median of %d rounds; %.2f..%.2f)\n",
                std::size(terms), perterm[perterm.size() / 2], rounds, perterm.front(),
                perterm.back());
    std::printf("slowest: %s, %.2f us, %zu candidates\n", utf8(terms[worst]).c_str(),
                slowest[worst], deinflect(terms[worst]).size());
    return sink == 0; // never: keeps the calls from being optimised away
}
