// One reader of every dictionary file kind, as one caller (a session) owns
// them, and the table of the kinds: what closes them all on an interrupt,
// reports their headers (-zh), resets them between tests and drives the
// fuzz targets loops over the table, so that a new file kind is one row.
#pragma once

#include <cstddef>
#include <span>

#include "base/report.h"
#include "files/dat.h"
#include "files/dhlink.h"
#include "files/dn.h"
#include "files/idx.h"
#include "files/inf.h"
#include "files/lst.h"
#include "files/sls.h"
#if KOTOMARU_FTS
#include "files/fts.h"
#endif

// Each reader's messages go to msgs (null: printed). Every set that exists
// is known to closeallreaders.
class readerset {
  public:
    explicit readerset(msgsink *msgs = nullptr);
    ~readerset();
    readerset(const readerset &) = delete;
    readerset &operator=(const readerset &) = delete;

    // The files the readers open are mapped at once (readerof::mapnow).
    void mapnow(bool map);

    idxreader idx;
    lstreader lst;
    datreader dat;
    infreader inf;
    dnreader dn;
    slsreader sls;
    linkreader link;
#if KOTOMARU_FTS
    ftsreader fts; // the full-text index, where the build has SQLite
#endif

  private:
    friend void closeallreaders();
    readerset *next_ = nullptr, *prev_ = nullptr;
};

// The file kinds, in the order of the kind table; the full-text index only
// in a build that has it (cmake/fts.cmake).
#if KOTOMARU_FTS
enum class filekind { idx, lst, dat, inf, dn, sls, link, fts };
constexpr int filekinds = 8;
#else
enum class filekind { idx, lst, dat, inf, dn, sls, link };
constexpr int filekinds = 7;
#endif

// A file kind: its name as the fuzz targets and the tests call it, and
// what is done with its reader in a set. head is null for a kind without a
// header report. open tells the opened reader about the set's other
// readers that bound its lists (idxlist without a list path, dnlists,
// slslist).
struct readerkind {
    const char *name;
    int (*open)(readerset &s, const char *path);
    int (*close)(readerset &s);
    int (*head)(readerset &s);
    bool (*isopen)(const readerset &s);
};
std::span<const readerkind> readerkinds();
const readerkind &readerkindof(filekind k);
// The kind of that name; null when none has it.
const readerkind *readerkindof(const char *name);

// Closes each reader of the set that is open; the others are left alone.
void closereaders(readerset &s);
// Closes every reader of every set: what an interrupted run undoes before
// it ends, and the tests between one test and the next.
void closeallreaders();
// Ends any JIS shift of the output, stops the worker threads
// (base/workqueue.h) and closes every reader.
void closeall();
