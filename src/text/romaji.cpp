// Romanised Japanese as people write it. The macron and circumflex vowels
// are those of UTF-8 (two bytes precomposed: U+00C2..U+00FB for the
// circumflexes, U+0100..U+016B for the macrons; or a plain vowel and the
// combining mark U+0304 or U+0302), read before the term becomes internal
// text, which has no form for them. The other functions read internal text,
// where a byte that looks like a letter may be the second byte of a
// two-byte character: they walk it character by character.
#include "text/romaji.h"

#include <algorithm>
#include <cstring>

namespace {

struct markedvowel {
    unsigned char b1, b2;
    char vowel; // lower case
    bool upper;
};
constexpr markedvowel marked[] = {
    {0xC4, 0x81, 'a', false}, {0xC4, 0x80, 'a', true},  {0xC4, 0xAB, 'i', false},
    {0xC4, 0xAA, 'i', true},  {0xC5, 0xAB, 'u', false}, {0xC5, 0xAA, 'u', true},
    {0xC4, 0x93, 'e', false}, {0xC4, 0x92, 'e', true},  {0xC5, 0x8D, 'o', false},
    {0xC5, 0x8C, 'o', true},  {0xC3, 0xA2, 'a', false}, {0xC3, 0x82, 'a', true},
    {0xC3, 0xAE, 'i', false}, {0xC3, 0x8E, 'i', true},  {0xC3, 0xBB, 'u', false},
    {0xC3, 0x9B, 'u', true},  {0xC3, 0xAA, 'e', false}, {0xC3, 0x8A, 'e', true},
    {0xC3, 0xB4, 'o', false}, {0xC3, 0x94, 'o', true},
};

bool isupper(unsigned char c) {
    return c >= 'A' && c <= 'Z';
}
bool islower(unsigned char c) {
    return c >= 'a' && c <= 'z';
}
char upper(char c) {
    return static_cast<char>(c - 'a' + 'A');
}

// The length of a marked vowel at s[i] (0: none), its vowel and its case.
size_t markedat(std::string_view s, size_t i, char &vowel, bool &up) {
    if (i + 1 >= s.size()) return 0;
    auto c1 = static_cast<unsigned char>(s[i]), c2 = static_cast<unsigned char>(s[i + 1]);
    for (const markedvowel &m : marked)
        if (m.b1 == c1 && m.b2 == c2) {
            vowel = m.vowel;
            up = m.upper;
            return 2;
        }
    // A plain vowel and the combining macron (CC 84) or circumflex (CC 82).
    if (i + 2 < s.size() && c2 == 0xCC &&
        (static_cast<unsigned char>(s[i + 2]) == 0x84 ||
         static_cast<unsigned char>(s[i + 2]) == 0x82) &&
        std::strchr("aeiouAEIOU", static_cast<char>(c1)) && c1) {
        up = isupper(c1);
        vowel = static_cast<char>(up ? c1 - 'A' + 'a' : c1);
        return 3;
    }
    return 0;
}

// Text as fixed pieces around slots, each slot with its spellings, the
// first the one it has unchanged: pieces has one more element than slots.
struct spelled {
    std::vector<std::string> pieces{""};
    std::vector<std::vector<std::string>> slots;
};

// The spellings of t with k slots changed, k from kmin up, the changed
// slots from the left and their other spellings in order, at most max.
std::vector<std::string> spellings(const spelled &t, size_t kmin, size_t max) {
    std::vector<std::string> out;
    const size_t n = t.slots.size();
    for (size_t k = kmin; k <= n && out.size() < max; k++) {
        std::vector<size_t> pick(k), choice(k, 1);
        for (size_t j = 0; j < k; j++)
            pick[j] = j;
        for (;;) {
            std::fill(choice.begin(), choice.end(), 1);
            for (;;) {
                std::string s = t.pieces[0];
                for (size_t i = 0, j = 0; i < n; i++) {
                    bool changed = j < k && pick[j] == i;
                    s += t.slots[i][changed ? choice[j] : 0];
                    if (changed) j++;
                    s += t.pieces[i + 1];
                }
                out.push_back(std::move(s));
                if (out.size() >= max) return out;
                size_t j = k;
                while (j > 0 && ++choice[j - 1] >= t.slots[pick[j - 1]].size())
                    choice[--j] = 1;
                if (j == 0) break;
            }
            // The next set of k slots, in order from the left.
            size_t j = k;
            while (j > 0 && pick[j - 1] == n - k + j - 1)
                j--;
            if (j == 0) break;
            pick[j - 1]++;
            for (size_t m = j; m < k; m++)
                pick[m] = pick[m - 1] + 1;
        }
    }
    return out;
}

// The text of unmacron with each ō and ô a slot of ou and oo.
spelled unmarked(std::string_view s) {
    spelled t;
    bool prevupper = false;
    for (size_t i = 0; i < s.size();) {
        char v;
        bool up;
        size_t len = markedat(s, i, v, up);
        if (!len) {
            t.pieces.back() += s[i];
            prevupper = isupper(static_cast<unsigned char>(s[i]));
            i++;
            continue;
        }
        i += len;
        // The second letter of a capital is a capital among capitals.
        unsigned char next = i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
        bool both = up && (isupper(next) || (!islower(next) && prevupper));
        auto pair = [&](char second) {
            std::string p{up ? upper(v) : v, both ? upper(second) : second};
            return p;
        };
        if (v == 'o') {
            t.slots.push_back({pair('u'), pair('o')});
            t.pieces.emplace_back();
        } else {
            t.pieces.back() += pair(v);
        }
        prevupper = up;
    }
    return t;
}

bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

} // namespace

std::string unmacron(std::string_view utf8) {
    return spellings(unmarked(utf8), 0, 1)[0];
}

bool hasmacron(std::string_view utf8) {
    // Every marked vowel holds a byte from 0xC3 to 0xC5, or 0xCC (the
    // combining marks): most terms have none.
    if (std::none_of(utf8.begin(), utf8.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u >= 0xC3 && u <= 0xC5) || u == 0xCC;
        }))
        return false;
    char v;
    bool up;
    for (size_t i = 0; i < utf8.size(); i++)
        if (markedat(utf8, i, v, up)) return true;
    return false;
}

std::vector<std::string> macronspellings(std::string_view utf8, size_t max) {
    if (max == 0) return {};
    return spellings(unmarked(utf8), 0, max);
}

std::vector<std::string> longvowels(std::string_view term, size_t max) {
    spelled t;
    unsigned char prev = 0; // the last character when it was one byte
    for (size_t i = 0; i < term.size();) {
        auto c = static_cast<unsigned char>(term[i]);
        if (islead(c) && i + 1 < term.size()) {
            t.pieces.back() += term.substr(i, 2);
            prev = 0;
            i += 2;
            continue;
        }
        unsigned char next = i + 1 < term.size() ? static_cast<unsigned char>(term[i + 1]) : 0;
        if (c == 'o' && next != 'o' && next != 'u' && prev != 'o') {
            t.slots.push_back({"o", "ou", "oo"});
            t.pieces.emplace_back();
        } else if (c == 'u' && next != 'u' && prev != 'u' && prev != 'o') {
            t.slots.push_back({"u", "uu"});
            t.pieces.emplace_back();
        } else {
            t.pieces.back() += static_cast<char>(c);
        }
        prev = c;
        i++;
    }
    if (max == 0) return {};
    return spellings(t, 1, max);
}

std::string uncapital(std::string_view term) {
    if (term.empty() || !isupper(static_cast<unsigned char>(term[0]))) return "";
    bool lower = false;
    for (size_t i = 1; i < term.size();) {
        auto c = static_cast<unsigned char>(term[i]);
        if (islead(c) && i + 1 < term.size()) {
            i += 2;
            continue;
        }
        if (isupper(c)) return "";
        lower = lower || islower(c);
        i++;
    }
    if (!lower) return "";
    std::string out(term);
    out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}
