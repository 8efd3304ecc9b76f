// The search core for programs that embed it: a dictionary found in its
// directories, and searchers (one per thread) that search terms exactly as
// the command line does, handing each result to a result writer or giving
// them back as values. kotomaru, kotomaru-web and the tests use it;
// docs/library.md shows it at work.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "commands/results.h"
#include "commands/session.h"

namespace kotomaru {

// What a dictionary's directories hold: found once, shared by every
// searcher (it does not change while it is searched).
class dictionary {
  public:
    // The dictionary in dirs (searched in order, as -d). The external
    // characters' substitutes are the process's (loadgaiji, readgaiji).
    explicit dictionary(dirlist dirs);
    const dirlist &dirs() const { return dirs_; }
    // Whether it has anything to search: the main text or the kanji
    // dictionary.
    bool searchable() const { return hasmenu(menumain) || hasmenu(menukanji); }
    // Whether it has the text of a menu row, and (the main text's) the
    // index and list of an index row.
    bool hasmenu(int menu) const;
    bool hasindex(int index) const;

  private:
    dirlist dirs_;
    std::vector<bool> menus_, indexes_;
};

// One thing a search found, as a value.
struct result {
    enum class what { entry, key, headword } kind = what::entry;
    // The entry's or headword's list headword, or the key (internal text).
    std::string head;
    textpos pos{};                  // an entry's or headword's text position
    bool kanjiform = false;         // a headword of the kanji dictionary (page.0 of -m2)
    std::string text;               // an entry's text (internal text, LF line ends)
    long count = 0;                 // a key's entries
    std::vector<std::string> links; // an entry's multimedia files, as located
};

// Everything one term gave.
struct results {
    std::vector<result> items;
    std::vector<std::string> messages; // failure messages (internal text)
    uint64_t count = 0;                // what the search counted (the -v count line)
    bool refused = false;              // the term is malformed or has no criterion
};

// A session of the core for one thread.
class searcher {
  public:
    // keep: the files stay open from one term to the next (closed when the
    // searcher goes); else each term opens and closes its own.
    explicit searcher(const dictionary &d, bool keep = true);
    // The same for the directories alone, where what they hold need not be
    // known beforehand (the command line's run).
    explicit searcher(dirlist dirs, bool keep = true);
    // The files the request's terms read located (when the rows differ from
    // the last request's), lookups that fail reported to out; false for a
    // menu whose terms no command takes, or an index row outside the table.
    bool select(const request &rq, msgsink &out);
    // term searched as the program searches it, its results handed to out
    // (between termbegin and termend): 0, -1 when a file cannot be opened
    // or select refuses the request, termrefused for a malformed term.
    int search(const char *term, const request &rq, resultwriter &out);
    // The same, the results given back.
    results find(const char *term, const request &rq);
    // Whether the files stay open from one term to the next.
    void keepfiles(bool keep) { s_.keepfiles(keep); }
    // The session, for the other operations (listings, the full print, the
    // export, the radical list), which take it with a request and locate
    // files of their own: the next search locates its own again.
    session &core() {
        menu_ = index_ = -1;
        return s_;
    }

  private:
    session s_;
    int menu_ = -1, index_ = -1; // the rows whose files are located
};

// Internal text as UTF-8, as -cu prints it: external characters as their
// substitutes, a pair without a UTF-8 form as "[xxxx]".
std::string utf8(std::string_view internal);

} // namespace kotomaru
