// Results as the commands produce them: the searches, listings and displays
// hand each thing they find to a result writer, one call per thing, in the
// order they find it. The writer decides the form: printer() writes the
// program's printed text, a front end's writer makes data of it (JSON).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "files/dat.h"
#include "files/lstformat.h"
#include "text/deinflect.h"

// A term the command refuses (malformed, no criterion): the caller ends the
// run with the usage text, as for a bad command line.
constexpr int termrefused = -2;

// What kind of term the driver handed over: a word, a text position, a
// kanji term, a full-text query (--text), or a text read word by word
// (--scan).
enum class resultterm { word, position, kanji, text, scan };
// The command a heading names.
enum class resultop { search, keylist, headlist, position, fulltext, radicals, kanji, scan };
// What a search shows of each thing it finds: entries in full, only the
// keys (-x, -r) or only the headwords and positions (-l).
enum class resultmode { entries, keys, heads };
// The column headings of the reduced lists.
enum class resultcols { keys, heads, radicals };
// The result sets of the kanji search, in the order its stages run.
enum class resultset { kanji, reading, strokes, radicalstrokes, radical };

// What the verbose heading of a command names. Texts are internal text.
struct resultheading {
    resultop op = resultop::search;
    resultmode mode = resultmode::entries;
    const char *data = nullptr;    // title of the menu row
    const char *index = nullptr;   // title of the index (search, listings, radical list)
    const char *indexid = nullptr; // id of the index row searched (search)
    int match = -1;                // match kind of the key (matchexact ...); -1: none
    bool spelling = false;         // a search of the spelling index (index: its title)
    // The key as looked up (a suffix key reversed), or for the position
    // display the position as typed.
    const char *key = nullptr;
    // Kanji search: the key is a kanji rather than a reading, and the other
    // criteria (0 or null: not given).
    bool iskanji = false;
    int strokes = 0, radicalstrokes = 0, radical = 0;
    const char *bushuname = nullptr;
};

// Where the results that follow come from when it is not the term as typed
// (--deinflect): a base form that its deinflection gave, or a spelling of
// a romanised term tried in its place, or both. Texts are internal text.
struct resultbase {
    std::string_view term;  // the term as typed
    std::string_view tried; // the spelling tried in its place; empty: none
    // The form looked up: a base form, or the tried spelling's kana.
    std::string_view base;
    // The chain from the base to the term, innermost first; none when the
    // form is no base form of the term's (a spelling tried as it is).
    const std::vector<inflreason> *reasons = nullptr;
};

// A word that the scan of a text found (--scan): where it stands (in
// characters from the start), as the text writes it, and the form looked
// up with the chain of reasons from it (none: found as it stands).
struct resultword {
    size_t at = 0;
    std::string_view text;
    std::string_view base;
    const std::vector<inflreason> *reasons = nullptr;
};

// One entry shown in full.
struct resultentry {
    std::optional<std::string_view> head; // the list record's headword; none without a record
    textpos pos;                          // where its text begins
    const char *text;                     // internal text, LF line ends, NUL-terminated
    // Where text is null: the text as its page stores it (datstored), for
    // a writer that converts it straight from the page.
    std::string_view stored = {};
    // pos is a position of the kanji dictionary's text (menu 2), not of the
    // main text's.
    bool kanji = false;
};

// A writer is also where the messages of the command and of the files it
// reads go (failure, through failf and notef: see base/report.h).
class resultwriter : public msgsink {
  public:
    // Around each term of a run; the printed form marks neither.
    virtual void termbegin(const char *term, resultterm kind) {
        (void)term;
        (void)kind;
    }
    virtual void termend() {}
    // The term was refused (termrefused): the printed form ends the run
    // with the usage text.
    virtual void refused() = 0;
    // What the command does (printed only with -v).
    virtual void heading(const resultheading &h) = 0;
    // The column headings of a reduced list; width is that of the headword
    // column (the radical list's label size).
    virtual void columns(resultcols c, int width = lstheadsize) = 0;
    // An entry, then each multimedia file its link marks name (mark: the
    // mark's second byte; path: the file as located), then linksdone when
    // its text was scanned to the end.
    virtual void entry(const resultentry &e) = 0;
    virtual void link(int mark, const std::string &path) = 0;
    virtual void linksdone(int count) = 0;
    // A key of an index with the number of entries under it.
    virtual void keyline(const char *key, long count) = 0;
    // A headword with its text position; kanjiform: the position of a kanji
    // dictionary entry, page.0 of menu 2 (offset is then 0).
    virtual void headline(std::string_view head, long page, long offset, bool kanjiform) = 0;
    // A radical's label and its number.
    virtual void radicalline(std::string_view label, long number) = 0;
    // The kanji search: the stage whose lines follow.
    virtual void kanjiset(resultset s) { (void)s; }
    // Around the results of a base form or a spelling tried in the term's
    // place (the printed form writes one note line before them).
    virtual void basebegin(const resultbase &b) { (void)b; }
    virtual void baseend() {}
    // Around the results of one word of a scanned text (the printed form
    // writes one line naming the word and its base form before them).
    virtual void wordbegin(const resultword &w) { (void)w; }
    virtual void wordend() {}
    // Whether the writer takes no more entries or headwords (a page shows
    // the first ones): a search then goes on counting what it finds without
    // reading it. The printed form takes everything.
    virtual bool enough() const { return false; }
    // The end of a list or search: an empty line when blank, then (with -v)
    // the count of what was shown.
    virtual void closing(uint64_t count, bool blank) = 0;

  protected:
    ~resultwriter() = default;
};

// The printed form: exactly what the program prints, through the output
// writer; verbose (-v) adds the headings and the count lines.
class printwriter final : public resultwriter {
  public:
    explicit printwriter(bool verbose) : verbose_(verbose) {}
    void refused() override;
    void heading(const resultheading &h) override;
    void columns(resultcols c, int width) override;
    void entry(const resultentry &e) override;
    void link(int mark, const std::string &path) override;
    void linksdone(int count) override;
    void keyline(const char *key, long count) override;
    void headline(std::string_view head, long page, long offset, bool kanjiform) override;
    void radicalline(std::string_view label, long number) override;
    void basebegin(const resultbase &b) override;
    void wordbegin(const resultword &w) override;
    void closing(uint64_t count, bool blank) override;
    void failure(const char *msg) override;

  private:
    bool verbose_;
};
