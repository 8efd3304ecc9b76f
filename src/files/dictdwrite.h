// dictd writer: the export as a directory of NAME.index and NAME.dict.dz,
// which a dictd database's "index" and "data" lines name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/wfile.h"
#include "files/dictzip.h"
#include "files/exportrec.h"

// A headword as the index holds it: lowercased as dictd lowercases a query
// (the letters of the Latin, Greek and Cyrillic alphabets, full-width
// letters, Roman numerals and the signs that are letters), a tab or line end
// as a blank.
std::string dictdword(std::string_view word);
// A number in the index's base-64 digits (A-Z a-z 0-9 + /, most
// significant first; 0 is "A").
std::string dictdnumber(uint64_t v);

class dictdwriter final : public exportwriter {
  public:
    // path: the directory to write.
    bool begin(const std::string &path, const exportinfo &info) override;
    bool entry(const exportentry &e) override;
    // The kanji dictionary's entries come as entries: a kanji record is
    // dropped (counted).
    bool kanji(const exportkanji &k) override;
    bool commit() override;

  private:
    void discard() override {
        data_.discard();
        dir_.discard();
    }
    // A headword: its bytes in words_, the first sixteen of them packed
    // into numbers that order as the bytes do (most words differ there).
    struct line {
        uint64_t head[2];
        uint64_t offset;
        uint64_t size;
        uint32_t at, len;
    };
    std::string_view word(const line &l) const { return {words_.data() + l.at, l.len}; }
    void addline(std::string_view word, uint64_t offset, uint64_t size);
    bool add(const std::string &word, std::string_view text);
    std::string file(const std::string &name) const;

    wdir dir_;
    dictzipout data_;
    std::string path_, name_;
    bool begun_ = false;
    std::string words_;              // the bytes of every headword, one after another
    std::vector<std::string> heads_; // an entry's headwords, kept for the next
    std::vector<line> lines_;
    size_t own_ = 0; // lines of the database's own headwords
};
