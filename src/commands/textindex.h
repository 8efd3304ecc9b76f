// The full-text index builder (--build-fulltext, and the compiler's
// --fulltext): every entry of the main text and of the kanji dictionary, by
// position, in UTF-8 as -cu prints it, into the database files/ftswrite.h
// writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/session.h"
#include "files/ftswrite.h"

// The entries of the texts of a session's directories, in text order: the
// main text, then the kanji dictionary where it has one. An entry is what
// --export writes of a text: one at the start of each page and after each
// empty line, and one at each position a record of the text's list names
// (the whole dictionary's list, the kanji dictionary's reading list; a
// record that names a kanji page, or a position outside its page, names
// none). Its text is the UTF-8 that -cu prints, external characters as the
// run's substitutes. began, when given, is told each text as it begins.
class textentries final : public ftssource {
  public:
    explicit textentries(session &s, void (*began)(int menu) = nullptr);
    // 1 with the next entry, 0 after the last, -1 when a text cannot be read
    // or opened (after its message: its reader's, or "DAT: ..." for a page).
    int next(ftsentry &e) override;

  private:
    bool begin(int menu); // the next text's files and positions; false: none left
    bool loadpage();      // the next page's entries; false at the text's end
    session &s_;
    void (*began_)(int);
    std::optional<termfiles> files_; // of the text being read
    int menu_ = -1;
    bool failed_ = false;
    uint32_t page_ = 0;
    std::vector<textpos> listed_; // the list's positions, in text order
    size_t nextlisted_ = 0;
    std::vector<uint32_t> offsets_; // of the loaded page's entries
    size_t nextoffset_ = 0;
    std::string text_;
};

// --build-fulltext: the index of the dictionary in s's directories under
// outname in the current directory, with its messages, as the other index
// builds. 0, 1 when the main text cannot be opened, 2 when the build failed.
int buildfulltext(session &s, const char *outname);
