// Romanised Japanese as people write it: long vowels marked by macrons or
// circumflexes, long vowels left unmarked, a capital at the start of a name.
// The results are plain romanised input, as the search-term conversion
// (tokana) reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The UTF-8 text with each vowel that carries a macron or a circumflex
// (ā ī ū ē ō, â î û ê ô, precomposed or followed by the combining mark, and
// their capitals) as the long vowel it stands for: ō and ô as ou, the others
// doubled (ā aa, ī ii, ū uu, ē ee). A capital stays one, its second letter
// in the case of the letters around it (Ōsaka: Ousaka; TŌKYŌ: TOUKYOU).
// Every other byte as it is.
std::string unmacron(std::string_view utf8);
// Whether the UTF-8 text has a vowel that unmacron turns.
bool hasmacron(std::string_view utf8);
// The spellings of unmacron with some ō and ô as oo rather than ou (ōkii:
// oukii, ookii), at most max, those with the fewest oo first: the first is
// unmacron's.
std::vector<std::string> macronspellings(std::string_view utf8, size_t max = 8);

// The spellings of a romanised term (internal text) with the long vowels
// filled in that it leaves unmarked: each o that is not long already as ou
// or oo, each u as uu; at most max, those with the fewest changes first,
// then from the left (tokyo: toukyo, tookyo, tokyou, tokyoo, toukyou, ...);
// the term itself is not among them. Only lower-case letters are read.
std::vector<std::string> longvowels(std::string_view term, size_t max = 16);

// The term (internal text) in lower case when it is written with one
// capital letter at its start and the rest, one lower-case letter at least,
// without capitals (Tokyo: tokyo); else "".
std::string uncapital(std::string_view term);
