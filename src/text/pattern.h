// Wildcard patterns on readings and written forms: ? one character, * any
// run of characters (none too), anywhere in a term. The compiled form gives
// the literal prefix and suffix that narrow an index range, and matches a
// whole string or a string of which only the first or only the last
// characters are known (an index key cut to its field: files/keypattern.h
// says which).
//
// Characters are those of internal text: a byte from 0x81 to 0x9F or from
// 0xE0 to 0xFC begins a two-byte character together with the byte after it,
// whatever that byte is ('?', '*' and ASCII letters included); every other
// byte is a character of its own. A match never splits a two-byte
// character: ? takes a whole one, and a literal matches only at a
// character boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Whether a byte begins a two-byte character.
constexpr bool sjislead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// How a string known only in part stands to a pattern.
enum patresult {
    patno,   // no string with that part matches
    patyes,  // every string with that part matches
    patmaybe // some may: the whole string decides
};

// What compiling a term gave.
enum paterror {
    patok,
    patbad,   // a literal that does not convert (a bad code escape, a byte
              // that begins no character, a lead byte without its second)
    patempty, // no character and no wildcard at all
    patlong   // more than patmaxitems characters and wildcards
};

// The characters and wildcards a compiled pattern holds at most (after a
// run of wildcards is cut to its shortest equivalent): a reading key has
// ten characters, a reading at most 64.
constexpr size_t patmaxitems = 63;

// Whether a term (Shift-JIS, as tosjis gives it) is a pattern rather than
// one of the word search's own forms: it holds ? or ？ anywhere, or * or ＊
// other than one alone at its start or one alone at its end (x* and *x
// keep their meaning, and so does a lone *).
bool ispattern(std::string_view term);

class pattern {
  public:
    // A term (Shift-JIS, as tosjis gives it) whose wildcards are ?, ？, *
    // and ＊; each run of text between them converted as tokana converts a
    // term (romanised input, capitals, code escapes), with the / that
    // switches between hiragana and katakana carried across the wildcards;
    // with hiragana, the katakana of the converted text as hiragana (for
    // an index whose keys are readings in hiragana).
    paterror compile(std::string_view term, bool hiragana = false);
    // Shift-JIS characters taken as they are, ? and * (one byte each) the
    // only wildcards: for text converted already.
    paterror compileraw(std::string_view text);

    // The literal characters before the first wildcard and after the last
    // (the whole text for a pattern without wildcards), as Shift-JIS bytes.
    const std::string &prefix() const { return prefix_; }
    const std::string &suffix() const { return suffix_; }
    // The pattern as it is matched: its literal characters (converted) and
    // its wildcards as ? and *, each run of wildcards in its shortest form
    // (a*?*?bu as あ??*ぶ); what a search names as its key.
    const std::string &text() const { return text_; }
    // Literal characters in all.
    size_t literals() const { return literals_; }
    bool haswild() const { return wild_; }
    // Whether a literal names a character other than kana and the long mark
    // (compile only): a written form, which the spelling index answers.
    bool written() const { return written_; }

    // Whether s, whole, matches.
    bool match(std::string_view s) const;
    // A string that begins with head (or is head): patyes when every such
    // string matches, patno when none does. A lone lead byte at the end of
    // head (a character cut in two) counts as unknown, like what follows.
    patresult matchhead(std::string_view head) const;
    // A string that ends with tail (or is tail), tail in reading order and
    // beginning at a character boundary.
    patresult matchtail(std::string_view tail) const;

  private:
    // One direction of the pattern as a set of positions: bit i set when
    // the first i items have matched what was read; bit n alone accepts.
    struct automaton {
        uint64_t any = 0;  // positions of ?
        uint64_t star = 0; // positions of *
        uint64_t accept = 0;
        uint64_t universal = 0; // the final *, if any: from it everything matches
        uint64_t start = 0;
        // The distinct literal characters and the positions of each.
        uint16_t chars[patmaxitems] = {};
        uint64_t masks[patmaxitems] = {};
        size_t nchars = 0;
        uint64_t step(uint64_t d, uint16_t c) const;
        patresult known(uint64_t d) const;
    };
    struct item;
    paterror build(const item *items, size_t n);
    std::string prefix_, suffix_, text_;
    size_t literals_ = 0;
    bool wild_ = false, written_ = false;
    automaton fwd_, rev_;
};
