// Character codes for the compiler: UTF-8 and EUC-JP input to the
// dictionary's Shift-JIS (code page 932, as the build system's iconv
// converts it, through the tables the build generates), with the
// dictionary's external characters standing in for marked Latin letters,
// and the kana rules that turn readings and words into index keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Appends the Shift-JIS form of UTF-8 text to out. A character that code
// page 932 lacks, or holds only among its IBM extensions (first byte 0xFA
// to 0xFC, which the display shows as external characters), becomes the
// external character of the same letter where
// the dictionary has one (ō is F8AB, shown "[o￣]"); any other makes the
// conversion fail with the character's code point in *bad (0xFFFFFFFF for
// bytes that are not UTF-8), unless subst is set: then it becomes 〓 and
// *nsubst (if given) is counted up. out holds what converted before it.
bool u8tosjis(std::string_view in, std::string &out, char32_t *bad, bool subst = false,
              long *nsubst = nullptr);
// EUC-JP (JIS X 0208 and 0212) to UTF-8; false for bytes that are not EUC-JP.
bool euctou8(std::string_view in, std::string &out);

// Byte length of the Shift-JIS character that starts with b (1 or 2).
inline size_t sjislen(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
}
// s cut to at most n bytes, at a character boundary.
std::string sjiscut(std::string_view s, size_t n);
// The number of characters of s.
size_t sjischars(std::string_view s);

// The key of a reading in the reading indexes: katakana become hiragana,
// hiragana, ー and ヴ stay, everything else is dropped (the rule by which
// the suffix-index builder reads a headword).
std::string hirakey(std::string_view sjis);
// Whether a reading holds only kana, ー and ・ (plus '.', '-' when marks
// is set, the okurigana and affix marks of kanji readings).
bool iskanaword(std::string_view sjis, bool marks = false);
// The katakana-index key of a word written in katakana (・ dropped), or
// empty when the word has other characters.
std::string katakey(std::string_view sjis);
// The Latin-index key of a word in Latin letters: letters as full-width
// capitals, digits full-width, blanks and punctuation dropped; empty when
// the word does not begin with a letter or has characters other than
// letters, digits, blanks and ' - . & / + ・.
std::string latinkey(std::string_view sjis);
