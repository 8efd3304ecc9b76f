// StarDict writer: the export as a directory of NAME.ifo, NAME.idx,
// NAME.syn, NAME.dict.dz and res/ with the multimedia files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/wfile.h"
#include "files/dictzip.h"
#include "files/exportrec.h"

// The longest word StarDict's index holds, in bytes (a longer one is cut
// at a character's end).
constexpr size_t stardictmaxword = 255;

// The order of StarDict's index and synonym words: ASCII letters compared
// without their case, then the bytes (unsigned); <0, 0 or >0.
int stardictcmp(std::string_view a, std::string_view b);

class stardictwriter final : public exportwriter {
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
    struct block {
        uint64_t offset;
        uint32_t size;
    };
    // A word of an entry: its bytes in words_, and the first sixteen of
    // them as stardictcmp orders them, packed into numbers that order the
    // same (most words differ there, and so are ordered without their bytes).
    struct key {
        uint64_t head[2];
        uint32_t at;
        uint32_t len;
        uint32_t entry; // the entry's block; after the sort, the word's text's
    };
    std::string_view word(const key &k) const { return {words_.data() + k.at, k.len}; }
    // Copies a multimedia file to res/NAME once; picture: whether it is one.
    bool copymedia(const std::string &path, const std::string &name, bool &picture);
    bool mergetexts(std::vector<key> &keys);
    bool writeindex(std::vector<key> &keys, uint64_t &idxsize);
    bool writefile(const std::string &name, const std::string &bytes);
    std::string file(const std::string &name) const;

    wdir dir_;
    dictzipout data_;
    std::string path_, name_, title_, description_, url_;
    bool html_ = false, begun_ = false;
    std::vector<block> blocks_;          // the entries' texts, then the merged ones
    std::string words_;                  // the bytes of every word, one after another
    std::vector<key> keys_;              // every word of every entry
    std::map<std::string, bool> stored_; // res/ files written: whether each is a picture
};
