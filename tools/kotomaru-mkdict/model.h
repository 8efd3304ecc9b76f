// The dictionary as the compiler holds it between reading its sources and
// laying out its files: main-text entries with their readings and index
// memberships, kanji entries, front-matter texts, and the multimedia links
// marked in their text. All text is Shift-JIS with CR line ends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diag.h"
#include "files/dhlinkformat.h"
#include "files/lstformat.h"

// The kinds of multimedia link as the source names them: the link kind
// (its mark, record type, table, directory and extension, as the reader
// resolves them) and the multimedia index that lists entries with it.
enum class medium { fig, use, movie, sound, stroke, colour };
struct mediumdesc {
    medium kind;
    const char *tag;      // as written in the source: {fig:NAME}
    const linkkind *link; // how the link is written and resolved
    const char *row;      // the multimedia index that lists entries with it
};
const mediumdesc &mediuminfo(medium m);
// The medium of a source tag ("fig", "movie", ...), false when none.
bool mediumof(const std::string &tag, medium *m);

// A link mark in a text: its byte offset in the text, what it names, and
// the file that becomes multim/<dir>/<name>.<ext> (empty: none to copy).
struct linkref {
    uint32_t at = 0;
    medium kind = medium::fig;
    std::string name;
    std::string file;
    srcpos where;
};

// A block of text: whole lines, each ended by CR, and its link marks.
struct textblock {
    std::string text;
    std::vector<linkref> links;
    srcpos where;
};

struct mainentry {
    textblock body; // first line: the headword line
    std::string headline;
    // Readings as written and their index keys (hirakey), in order, distinct keys.
    std::vector<std::string> readings, readkeys;
    std::vector<std::string> rows;                         // filed under its readings
    std::vector<std::pair<std::string, std::string>> keys; // (row id, key as written)
};

struct kanjientry {
    textblock body; // first line: the headword line
    std::string headline;
    std::vector<std::string> readkeys; // hiragana keys, distinct
    int strokes = 0;
    int radical = 0;        // radical number (bushutab numbering)
    std::vector<int> forms; // further radical numbers it is listed under
};

// Takes the main-text entries in the order of the sources, one at a time.
class mainsink {
  public:
    virtual void add(mainentry &&e) = 0;

  protected:
    ~mainsink() = default;
};

// What the sources give: the main text entry by entry to main, which lays
// each out as it comes (so that no source, however large, is held whole),
// the kanji dictionary and the front matter gathered.
struct dictionary {
    mainsink *main = nullptr;
    size_t mainentries = 0;
    // Where an importer that must reorder its entries sorts them, and the
    // bytes it may hold meanwhile (above them, it spills to scratch files).
    std::string scratch;
    size_t sortbudget = size_t(16) << 20;
    std::vector<kanjientry> kanji;
    // Front matter by menu row id 3..6: its paragraphs in order.
    std::map<int, std::vector<textblock>> front;

    void addmain(mainentry &&e) {
        mainentries++;
        if (main) main->add(std::move(e));
    }
};

// A main-text entry as bytes, for an importer's sort, and back (the places
// its errors were reported at are not kept: the file, and the line).
std::string packentry(const mainentry &e);
bool unpackentry(std::string_view bytes, mainentry &e);

// Longest entry text: what the display's entry buffer holds whole.
constexpr size_t maxentrytext = 4000;
// Longest headword kept in a list record (the field holds 42 bytes; two
// NULs are always left, so that any reader walking it in two-byte steps
// meets a NUL).
constexpr size_t maxlisthead = lstheadsize - 2;

// idxtab row number of an index id ("2.14"), or -1.
int rowofid(const std::string &id);
// Whether a row takes an entry's readings as its keys (every row but the
// katakana and Latin-letter indexes, whose keys are other words).
bool rowtakesreadings(int row);
