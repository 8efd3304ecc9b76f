// The records an export hands to the writer of a format (stardictwrite.h,
// dictdwrite.h, yomitanwrite.h; exportformats.h names them): the
// dictionary's title, each entry with its headwords, text, multimedia
// files, part-of-speech rules and tags, and each kanji of the kanji
// dictionary, all text in UTF-8. With them the rules the writers share: the
// forms of a headword line, the rules of a text's part-of-speech marks, and
// the names a file may have inside an export.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/dat.h"
#include "files/dhlinkformat.h"

// A tag that entries carry (the index rows that list them), declared once.
struct exporttag {
    std::string name;     // as entries name it; blanks become '_' in the output
    std::string category; // the format's category of tag (Yomitan), or empty
    std::string notes;    // what it stands for: the index's title
};

// The dictionary as a whole.
struct exportinfo {
    std::string title;       // the dictionary's title, on one line
    std::string revision;    // which edition of it (Yomitan shows it)
    std::string description; // lines about it
    std::string url;         // where it comes from; may be empty
    // The base name of a directory format's files (NAME.ifo, NAME.index):
    // empty for the output directory's own name.
    std::string name;
    // Whether entries name multimedia files: StarDict then writes its texts
    // as HTML, which can show them.
    bool media = false;
    std::vector<exporttag> tags;
};

// The headwords of a headword line: the reading before its 【 and the
// written forms in its 【】, each between ・ on its own.
struct exporthead {
    std::string reading;            // empty for a line without brackets
    std::vector<std::string> forms; // without brackets: the line itself
};

// A multimedia file an entry's links name.
struct exportmedia {
    std::string path;          // the file as located
    linkkindid kind = linkfig; // the kind of link: the directory it goes to in the output
};

// The part-of-speech rules of an entry, as bits: the inflections a reader
// may undo to find it.
enum exportrule : unsigned {
    rulev1 = 1,    // ichidan verb
    rulev5 = 2,    // godan verb
    rulevs = 4,    // suru verb
    rulevk = 8,    // kuru verb
    ruleadji = 16, // i-adjective
};

struct exportentry {
    // Where its text begins, for the caller's messages: no format has room
    // for it (Yomitan's sequence numbers the entries in the order given).
    textpos pos;
    exporthead head;
    std::string text; // the whole text, lines ending in LF, as the reader shows it
    std::vector<exportmedia> media;
    unsigned rules = 0;            // exportrule bits
    std::vector<std::string> tags; // names of exportinfo tags
};

// A kanji of the kanji dictionary.
struct exportkanji {
    std::string character;
    std::vector<std::string> on, kun; // readings: on in katakana, kun in hiragana
    std::vector<std::string> tags;
    std::vector<std::string> meanings;
    int strokes = 0;     // 0: not known
    std::string radical; // its radical (a character or its name); empty: not known
};

// Why a writer failed: the file it was at and what went wrong.
enum class exporterror {
    none,
    system,     // the system failed a call (why: in its words)
    unsafename, // a multimedia file's name that would leave its directory
    toolarge,   // more than the format can hold (why: which limit)
};
struct exportfail {
    exporterror kind = exporterror::none;
    std::string path;
    std::string why;
};

// What a writer has written.
struct exportcounts {
    uint64_t entries = 0;    // entries taken
    uint64_t terms = 0;      // Yomitan's term rows; StarDict's and dictd's index words
    uint64_t synonyms = 0;   // StarDict's synonym words
    uint64_t kanji = 0;      // kanji rows written (Yomitan)
    uint64_t media = 0;      // files stored: Yomitan's pictures, StarDict's res/ files
    uint64_t notpicture = 0; // multimedia files left out because they are no picture
    uint64_t dropped = 0;    // multimedia files and kanji the format does not hold
};

// The writer of one format. begin() opens the output under a temporary
// name beside path; entry() and kanji() take the records in the export's
// order; commit() completes the output and renames it over path, replacing
// what was there only then. Any failure is kept: every later call returns
// false, and the temporary output goes (in the destructor at the latest;
// an interrupt at one of the writer's safe points removes it and ends the
// run).
class exportwriter {
  public:
    virtual ~exportwriter() = default;
    virtual bool begin(const std::string &path, const exportinfo &info) = 0;
    virtual bool entry(const exportentry &e) = 0;
    virtual bool kanji(const exportkanji &k) = 0;
    virtual bool commit() = 0;
    // The first failure (kind none while all is well).
    const exportfail &failure() const { return fail_; }
    const exportcounts &counts() const { return counts_; }

  protected:
    // Keeps the first failure and discards the output at once; false.
    bool fail(exporterror kind, const std::string &path, std::string why = {});
    bool fail(const exportfail &f) { return fail(f.kind, f.path, f.why); }
    // fail() for a call of the system that failed at path.
    bool sysfail(const std::string &path);
    bool failed() const { return fail_.kind != exporterror::none; }
    // Removes the temporary output (the format's own part of fail()).
    virtual void discard() = 0;
    // A failure's path under the temporary output tmp is said as under the
    // final one: the name the user gave.
    void showas(std::string tmp, std::string final) {
        tmp_ = std::move(tmp);
        final_ = std::move(final);
    }
    exportfail fail_;
    exportcounts counts_;

  private:
    std::string tmp_, final_;
};

// The headwords of a headword line (up to its first line end): see
// exporthead. Blanks around the reading and the forms are dropped, and so
// are empty forms and a form given twice; a 【 without its 】 takes the rest
// of the line.
exporthead parsehead(std::string_view line);

// The rules of the part-of-speech marks of a text: the tags in parentheses,
// separated by commas, as "(v1,vt)" or "(adj-i)": v1 (and v1-s), v5 (and
// with its ending: v5r, v5k-s, ...), vs (vs, vs-i, vs-s), vk and adj-i
// (adj-ix).
unsigned exportrules(std::string_view text);
// The rule names of the bits, as Yomitan writes them: "v1 v5 vs vk adj-i".
std::string rulenames(unsigned rules);

// Whether a file name may stand inside an export's own directory (res/,
// the zip): letters, digits, '.', '-' and '_' only, not beginning with '.',
// at most 255 bytes; so no separator, no "..", nothing a system reads
// otherwise.
bool exportname(std::string_view name);
// The name a multimedia file has in an export: "DIR/NAME", DIR the last part
// of its kind's directory (fractal, movie, knj, ...), NAME the located
// file's own; empty when that name is not an exportname.
std::string medianame(const exportmedia &m);

// Reads the file at path a block at a time into fn, the first block holding
// at least the first picheadsize bytes (files/picture.h) of a file that has
// them; false when the file cannot be opened or read (syserrtext says why)
// or fn returned false.
bool readblocks(const std::string &path, const std::function<bool(std::string_view)> &fn);

// A directory output's path without the separators at its end.
std::string dirpath(const std::string &path);
// The base name of a directory output's files: info.name, or with none the
// directory's own name when it is an exportname, else "dictionary".
std::string filesname(const std::string &dir, const exportinfo &info);

// A safe point of a writer: a pending interrupt removes the temporary
// output (and every other unfinished file) and ends the run.
void exportintr();
