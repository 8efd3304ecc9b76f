// Results as JSON Lines: one object per term (what it asked, its results,
// the count the printed form shows with -v, and its failure messages), or,
// where a command runs without terms (the listings, the radical list, the
// full print, the export), one object per thing it produces. Every text is
// UTF-8, whatever output code is chosen. The schema is in docs/json.md.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/results.h"

// The written start of a text position, '"', the page number and '.',
// kept for the next position on the same page (n 0: none yet).
struct pagechars {
    uint32_t page = 0;
    unsigned char n = 0;
    char chars[16] = {};
};

class jsonwriter final : public resultwriter {
  public:
    // The text goes to emit in pieces, lineend set with the last piece of
    // each line (which has no line end of its own): a term with many
    // results is handed on while it grows, never held whole.
    using emitfn = void (*)(std::string_view text, bool lineend, void *ctx);
    jsonwriter(emitfn emit, void *ctx);
    ~jsonwriter();
    jsonwriter(const jsonwriter &) = delete;
    jsonwriter &operator=(const jsonwriter &) = delete;

    // What a refused term adds to its failure messages: the text that fn
    // prints through the output writer (the usage text), collected; none:
    // nothing beyond the term's own message.
    void setusage(void (*fn)()) { usage_ = fn; }
    // Lines out of terms gathered until they reach about n bytes and handed
    // on together, each with its line end, as pieces without lineend: for a
    // sink that writes to a stream, where a call and a copy per line cost
    // (an export has a line for every entry). 0: each line on its own.
    void setbatch(size_t n) { batch_ = n; }
    // The last object of a run without terms out (an entry waits for its
    // links until the next thing comes).
    void finish();

    void termbegin(const char *term, resultterm kind) override;
    void termend() override;
    void refused() override;
    void heading(const resultheading &h) override;
    void columns(resultcols c, int width) override;
    void entry(const resultentry &e) override;
    void link(int mark, const std::string &path) override;
    void linksdone(int count) override;
    void keyline(const char *key, long count) override;
    void headline(std::string_view head, long page, long offset, bool kanjiform) override;
    void radicalline(std::string_view label, long number) override;
    void kanjiset(resultset s) override;
    void basebegin(const resultbase &b) override;
    void baseend() override;
    void wordbegin(const resultword &w) override;
    void wordend() override;
    void closing(uint64_t count, bool blank) override;
    void failure(const char *msg) override;

  private:
    void openresults();
    void beginresult();
    void endresult();
    void closeentry();
    void flushlines();
    void adderror(std::string_view msg);

    emitfn emit_;
    void *ctx_;
    void (*usage_)() = nullptr;
    bool interm_ = false;
    std::string term_; // the term's object so far: its members, then its results
    bool resultsopen_ = false;
    std::string errors_; // its failure messages as JSON strings, comma-separated
    uint64_t count_ = 0;
    const char *set_ = nullptr; // the kanji search's current stage
    // The members that each result of a base or a tried spelling carries
    // (basebegin), each with its comma; empty outside one.
    std::string from_;
    // A scanned text: its words are the term's results, each with its own.
    bool scan_ = false, wordsopen_ = false, inword_ = false, wordresults_ = false;
    std::string line_; // the object of a run without terms
    size_t batch_ = 0;
    // The lines batched so far, linesn_ bytes; an entry's object up to its
    // links is made here in place.
    std::vector<char> lines_;
    size_t linesn_ = 0;
    std::string *cur_ = nullptr;
    bool entryopen_ = false, firstlink_ = true;
    std::vector<char> scratch_; // where an entry's object is made
    pagechars pagechars_;       // the page part of the last entry's position
};

// Writes to standard output, a line end after the last piece of a line (for
// the program's own runs; ctx unused).
void jsonstdout(std::string_view text, bool lineend, void *ctx);
