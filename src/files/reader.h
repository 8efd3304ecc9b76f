// What every dictionary file reader shares: the open file with its path and
// size, the opening sequence with the messages each reader gives, the reads
// that take a file too short for them as damage, the close that puts a
// reader's whole state back with one assignment, and the one-page cache of
// the paged text and information files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/numlist.h"
#include "base/report.h"

// A dictionary file open in a reader: mapped where the system can, so that
// a lookup reads only the pages its answer lies in.
struct dictfile {
    rofile file;
    std::string path;
    uint64_t size = 0;
    const char *kind = nullptr; // as messages name it
    msgsink *msgs = nullptr;
    bool damaged = false; // said so
    bool isopen() const { return file.isopen(); }
};

// Opens path for a reader of kind (the file kind as messages name it:
// "インデックス", "LST", ...) and reads hdrlen bytes of header into hdr.
// A null path (the file was found in no directory) prints "%s: KINDファイル
// がありません", a file that cannot be opened or is no regular file (a
// directory, a FIFO, a device) "%s: KINDファイル %s がオープンできません", a
// short header readerbadheader's message, no memory for the path
// readernomemory's; the file is then closed again. Each message goes to
// msgs (null: printed), and so does that of a read the system fails later.
// With map the file is mapped at once (see rofile::map), else when it is
// read at random again and again (rofile::automap). 0 or -1.
int readeropen(dictfile &f, const char *path, const char *kind, void *hdr, size_t hdrlen,
               msgsink *msgs, bool map = false);
// "%s: KINDファイルヘッダーが読めません", for a header that was read but is refused.
void readerbadheader(const char *kind, msgsink *msgs);
// A file that is shorter than its header says (its pages, records or
// directory run past its end) is damaged: readerbadheader's message, once
// for the open file. What lies within the file is read as ever.
void readerdamaged(dictfile &f);
// Whether what the header of the open file puts below end lies in the file;
// false after readerdamaged.
bool readerholds(dictfile &f, uint64_t end);

// The directory of a file of count pages (the last entry at lastdir) and
// the last page lie within the file, or readerdamaged says otherwise; the
// pages before it are checked when read.
void readerpages(dictfile &f, uint32_t count, uint64_t lastdir);

// Reads of the open file as rofile's, a read that the file ends before
// (rofile::wasshort) being damage (readerdamaged); the reads of a pass over
// the file (rofile::read, readat) that end with it are the pass's end.
bool readerrec(dictfile &f, uint64_t offset, void *buf, size_t n, int stream = 0);
const char *readerview(dictfile &f, uint64_t offset, size_t n, std::vector<char> &scratch,
                       int stream = 0);
// count 32-bit element numbers at byte start into out, in host order. A
// list longer than maxcount (what the numbers can name: a list of distinct
// records is no longer than the list file has records) is damaged and one
// that runs past the end of the file is damage too; both are refused before
// anything is allocated, so a damaged count costs nothing.
int readerlist(dictfile &f, uint64_t start, uint32_t count, uint64_t maxcount, numlist &out);
// "%s: メモリーが足りません".
void readernomemory(msgsink *msgs);

// A reader's state struct S (its file in member f) back to the closed state:
// the file is closed and every field reset, so that no field can be forgotten.
template <class S> void readerreset(S &st) {
    st = S{};
}
// The close of a reader: -1 when none is open, else the state reset and 0,
// or -1 when closing failed (the file is closed all the same: a reader
// that kept its state would go on serving the closed file's pages).
template <class S> int readerclose(S &st) {
    if (!st.f.isopen()) return -1;
    const int rc = st.f.file.close();
    readerreset(st);
    return rc;
}

// The loaded page of a file made of pages behind a directory (DAT, INF):
// read into the page buffer, or seen in the mapping of the file.
struct pagecache {
    std::vector<char> data;   // room for the longest page and a NUL
    const char *at = nullptr; // the page's bytes: data, or the mapping
    uint32_t page = 0;
    uint32_t offset = 0; // file offset of the loaded page
    uint32_t len = 0;
    bool loaded = false;
};
// Room for pages of up to maxlen bytes; false without memory.
bool pagealloc(pagecache &c, uint32_t maxlen);
// Page p of count pages into the cache: its directory entry (file offset,
// then length, 32-bit each) at dirpos; a length above maxlen is refused
// before anything is read. With view the page may be seen in the mapping
// of the file rather than read (a lookup's page, of which it reads an
// entry); without, it is read into the page buffer (a pass over the file,
// which reads it all). The cache answers first, even for a page the range
// would refuse. 0 or -1 (nothing loaded).
int pageread(dictfile &f, pagecache &c, uint32_t p, uint32_t count, uint64_t dirpos,
             uint32_t maxlen, bool view = false);
// The same, the cache asked inline: a pass over a whole file asks for the
// loaded page again for every entry.
inline int pageload(dictfile &f, pagecache &c, uint32_t p, uint32_t count, uint64_t dirpos,
                    uint32_t maxlen, bool view = false) {
    if (c.loaded && c.page == p && f.isopen() && c.at == c.data.data()) return 0;
    return pageread(f, c, p, count, dirpos, maxlen, view);
}

// A reader object: its state, private to its .cpp (S is declared there),
// and where its messages go. One file at a time is open in it; closing
// puts the whole state back.
template <class S> class readerof {
  public:
    explicit readerof(msgsink *msgs = nullptr);
    ~readerof();
    readerof(const readerof &) = delete;
    readerof &operator=(const readerof &) = delete;
    S &state() { return *st_; }
    const S &state() const { return *st_; }
    msgsink *msgs;
    // The files it opens are mapped at once (as far as the process's budget
    // of mappings holds them, rofile::mapbudget): a session that keeps its
    // files open reads them again and again.
    bool mapnow = false;

  private:
    std::unique_ptr<S> st_;
};

// The members of readerof<S>, instantiated in the .cpp that defines S (the
// reader's header declares the instantiation extern).
template <class S> readerof<S>::readerof(msgsink *m) : msgs(m), st_(std::make_unique<S>()) {}
template <class S> readerof<S>::~readerof() = default;
