// The kanji dictionary's radicals as the kanji search numbers them (1 to
// 285, names in bushutab): each number's stroke count and headword, and
// the map from the 214 classical radicals of KANJIDIC to those numbers.
#pragma once

#include <string>
#include <vector>

#include "files/slsformat.h"

constexpr int radicalmax = slsmaxradical;

// Stroke count of radical n (1..285), 0 outside.
int radicalstrokes(int n);
// Whether bushutab has a row with number n (numbers without one are unused).
bool radicalused(int n);
// The radical number of a name as bushutab writes it (its first row with
// that name), or of ".N" when bushutab has a row N; 0 when none fits.
int radicalfind(const std::string &sjis);
// The headword of radical n in the radical list: its character (or a
// kanji that shows it, where Shift-JIS lacks the form), a full-width
// blank and its bushutab name; "（欠番）" for a number without a row.
std::string radicallabel(int n);

// The radical number for classical radical c (1..214), 0 outside; and the
// other numbers that stand for forms of the same radical (にんべん for 人,
// さんずい for 水, ...), under which its kanji are listed as well.
int classicalradical(int c);
std::vector<int> classicalforms(int c);
