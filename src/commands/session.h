// A session: what one caller of the search core has open. It holds the
// dictionary's directories, the paths located for the operation at hand,
// one reader of every file kind (each with its page cache and buffers), the
// buffers of an entry's text and of a term's key, and where the readers'
// messages go. Two sessions share nothing, so each thread of a server has
// one of its own. A request is what one operation is asked to do; the
// commands take both, and read nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/catalogue.h"
#include "base/report.h"
#include "base/settings.h"
#include "commands/results.h"
#include "files/readers.h"
#include "text/searchkey.h"

// What one operation is asked to do: a value the caller fills.
struct request {
    int menu = menumain; // the menu row (-m)
    int index = 0;       // the index row of the main text (-i)
    // What a search shows: entries, only the keys (-x, -r) or only the
    // headwords and positions (-l).
    resultmode mode = resultmode::entries;
    bool revidx = false;  // the key listing walks the suffix-match index (-r)
    bool verbose = false; // the column headings of the reduced lists (-v)
    // The word search shows the entries marked common (commonmark) first
    // among those of one key (--common-first).
    bool commonfirst = false;
    // The terms are full-text queries of the menu's text (--text).
    bool text = false;
    // The code the terms are typed in.
    int16_t code = kcodesjis;
    // A word term is also looked up as the base forms its deinflection
    // gives, and a romanised one that finds nothing as the spellings
    // people mean by it (--deinflect).
    bool deinflect = false;
    // Each term of the main text is a text, read word by word (--scan).
    bool scan = false;
};

class session {
  public:
    // Messages go to the printed form until routed elsewhere (routeto).
    explicit session(dirlist dirs);
    ~session();
    session(const session &) = delete;
    session &operator=(const session &) = delete;

    const dirlist &dirs() const { return dirs_; }
    // Where the locate functions look for this session's files.
    searchdirs where() { return {dirs_, &route_}; }
    msgsink &msgs() { return route_; }

    // Whether the files stay open from one term to the next (terms read
    // from standard input, a server); turning it off closes what is kept.
    void keepfiles(bool keep);
    bool keeping() const { return keep_; }
    // Closes whatever is kept open.
    void releasefiles();

    located paths;     // of the operation at hand
    std::string entry; // the text of the entry shown
    keystate key;      // the conversion of the term searched

  private:
    friend class termfiles;
    friend class routeto;
    dirlist dirs_;
    msgroute route_;

  public:
    readerset readers; // after route_, which its readers report to

  private:
    bool keep_ = false;
    // The path each kept reader has open; none: not kept.
    std::optional<std::string> held_[filekinds];
};

// The session's messages (its readers', its lookups') go to out while this
// object lives; the previous route comes back after.
class routeto {
  public:
    routeto(session &s, msgsink &out) : s_(s), was_(s.route_.reroute(&out)) {}
    ~routeto() { s_.route_.reroute(was_); }
    routeto(const routeto &) = delete;
    routeto &operator=(const routeto &) = delete;

  private:
    session &s_;
    msgsink *was_;
};

// The files that an operation reads, opened through a termfiles object:
// closed again when it ends, however it ends, or, in a session that keeps
// files, left open for the next term, which finds them open and reads on
// with their page caches. Each reader holds one file at a time, so a kept
// reader is known by the path it was opened with; a term that needs another
// file of the same kind closes it and opens its own.
class termfiles {
  public:
    explicit termfiles(session &s);
    ~termfiles();
    termfiles(const termfiles &) = delete;
    termfiles &operator=(const termfiles &) = delete;
    // Opens the session's reader of kind on path, or finds it kept open on
    // that path; a reader kept open on another file is closed first. 0, or
    // -1 (the reader has said why).
    int open(filekind kind, const char *path);
    // The index, told the list file whose records its numbers name.
    int idx(const char *path, const char *lstpath);
    int lst(const char *path) { return open(filekind::lst, path); }
    int dat(const char *path) { return open(filekind::dat, path); }
    session &owner() { return s_; }

  private:
    session &s_;
    // The path of each reader this object opened and closes at its end
    // (none when files are kept: the session holds them).
    std::optional<std::string> mine_[filekinds];
};
