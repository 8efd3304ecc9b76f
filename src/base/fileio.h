// Files for the readers and writers: a non-copyable read-only handle that
// closes itself and reads at positions, a text file read as a stream reads
// it, whole-file writing and reading for the writers and tools, and the
// directory helpers of the tools; all on the system interface (sysio.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/sysio.h"

class msgsink;

// A dictionary file open for reading. Every read names its position (the
// handle keeps a logical position for read, so no call moves a file
// offset), and records and views are served from a window: a stretch of
// the file held while the file is open, so that a lookup reads little more
// than the bytes its answer needs. A file read at random again and again
// (the lookups of a session that keeps its files, map; a search that keeps
// missing the windows, automap) can be mapped instead, within a budget of
// mappings that bounds what of them can be resident. The dictionary
// does not change during a run, so a window is never checked against the
// file again; a file that shrinks while open reads short from there on,
// mapped or not.
class rofile {
  public:
    // The window's size: a window starts at a block of minwindow bytes and
    // doubles, up to window, while the reads go on after its end, so a run of
    // records read one after another costs one system call per window,
    // while scattered reads cost no more than reads of their own (a read of
    // a kilobyte costs what one of a record does). Larger windows read no
    // faster (a prefix search's records and lists come in runs of a few
    // hundred kilobytes) and cost memory.
    static constexpr size_t window = 16384;
    static constexpr size_t minwindow = 1024;
    // automap: after mapmisses reads that missed the windows at random (a
    // read of a kilobyte costs what a few page faults do), a file of at most
    // mapmost bytes is mapped; no more than that of it is ever resident.
    static constexpr int mapmisses = 256;
    static constexpr uint64_t mapmost = uint64_t(64) << 20;
    // The files mapped at once in the process hold mapbudget bytes at most
    // (a file that would pass it is read), which bounds what of them can be
    // resident, however many sessions map them.
    static constexpr uint64_t mapbudget = uint64_t(128) << 20;
    // A mapped file that shrinks faults where whole pages are gone, which the
    // mapping notes (sysmaplost); the bytes of the page its new end falls in
    // read as zeros instead, so its size is looked at again once this many
    // nanoseconds have passed since the last look (the clock looked at every
    // mapcheckreads reads, and at the first read of a request), and a file
    // found shorter is read (short) from then on.
    static constexpr uint64_t mapcheckns = 1000000;
    static constexpr int mapcheckreads = 16;
    // A request begins (an operation of a session, which keeps its files
    // open from one to the next): on any thread.
    static void newrequest();

    rofile() = default;
    rofile(const rofile &) = delete;
    rofile &operator=(const rofile &) = delete;
    // Moving hands the file over; the one moved to closes its own first.
    rofile(rofile &&o) noexcept;
    rofile &operator=(rofile &&o) noexcept;
    ~rofile();

    // Opens path read-only (binary); false on failure. Only a regular file
    // is taken: a FIFO, a device or a directory is refused, and the opening
    // never waits (for a FIFO's writer, say). A read that the system fails
    // is reported to to (readfail).
    bool open(const char *path, msgsink *to = nullptr);
    // The same, never through a symbolic link at the last component of
    // path, with the real path of the file opened (sysopennolink).
    bool opennolink(const char *path, std::string &real);
    bool isopen() const { return f_.isopen(); }
    // Maps the open file for readrec and view, as far as it reached when
    // opened; false when it cannot be, or would pass mapbudget (they read it
    // instead).
    bool map();
    // The same later, by itself, once the reads keep missing the windows
    // (see mapmisses); nothing for a file larger than mapmost.
    void automap() { auto_ = true; }
    // Whether readrec and view read from the mapping: there is one, and it
    // has lost no bytes (the file shrank), after which they read the file.
    bool ismapped();
    // 0, or -1 when none is open or closing failed (the file is closed all
    // the same).
    int close();
    // Sets the logical position that read goes on from; false when closed.
    bool seek(uint64_t offset);
    // Reads up to n bytes at the logical position and moves it on by what
    // was read; the count (short at the end of the file), or -1 on error.
    // Reads of up to a window go through the window, never the mapping.
    long read(void *buf, size_t n);
    // Reads exactly n bytes at offset straight from the file (a page of a
    // pass over the file, never through the mapping); false on an error or
    // a short read.
    bool readat(uint64_t offset, void *buf, size_t n);
    // The same for a record, an entry or a short list: from the mapping, or
    // from a window, which a miss moves to offset with one read. Reads of
    // two kinds that each run on through the file (an index's pages and
    // its lists) keep a window of their own, told apart by stream (0 or
    // 1). Longer reads go straight to the file.
    bool readrec(uint64_t offset, void *buf, size_t n, int stream = 0) {
        // Most records of a run lie in the window already.
        const windowbuf &w = win_[stream != 0];
        if (!map_.ismapped() && n > 0 && offset >= w.pos && offset - w.pos + n <= w.len) {
            std::memcpy(buf, w.bytes.data() + (offset - w.pos), n);
            return true;
        }
        return readrecat(offset, buf, n, stream);
    }
    // n bytes at offset without a copy: in the mapping (valid until the
    // file closes) or in the window of stream (valid until the next read
    // through it), or for more than a window read into scratch (valid until
    // scratch changes); null on an error or a short read.
    const char *view(uint64_t offset, size_t n, std::vector<char> &scratch, int stream = 0) {
        const windowbuf &w = win_[stream != 0];
        if (!map_.ismapped() && n > 0 && offset >= w.pos && offset - w.pos + n <= w.len)
            return w.bytes.data() + (offset - w.pos);
        return viewat(offset, n, scratch, stream);
    }
    // Whether the last read that failed ended with the file rather than
    // with an error of the system: the file is shorter than what was asked
    // for (or it shrank while open).
    bool wasshort() const { return short_; }
    // Size of the file in bytes when it was opened, or -1.
    int64_t size() const { return size_; }

  private:
    struct windowbuf {
        std::vector<char> bytes; // file bytes pos .. pos + len - 1
        uint64_t pos = 0;
        size_t len = 0;
        size_t fill = 0; // bytes it was last filled with
    };
    bool readrecat(uint64_t offset, void *buf, size_t n, int stream);
    const char *viewat(uint64_t offset, size_t n, std::vector<char> &scratch, int stream);
    const char *windowed(uint64_t offset, size_t n, windowbuf &w, long &got);
    long fetch(uint64_t offset, void *buf, size_t n, windowbuf &w);
    long readfile(uint64_t offset, void *buf, size_t n);
    const char *mapped(uint64_t offset, size_t n);
    void unmap();
    bool result(long got, size_t n);
    void reset();
    // The state of a file just opened at path, of size bytes, its read
    // failures reported to to.
    void adopt(const char *path, int64_t size, msgsink *to);

    sysfile f_;
    std::string path_; // for the message of a read that fails
    msgsink *sink_ = nullptr;
    bool said_ = false;
    bool short_ = false;
    int64_t size_ = -1;
    uint64_t pos_ = 0;
    windowbuf win_[2];
    sysmapping map_;
    // The mapping lost bytes (the file shrank): reads go to the file again,
    // the mapping stays for the views handed out.
    bool unmapped_ = false;
    bool auto_ = false;
    int misses_ = 0;       // reads that missed a window, while automap waits
    int reads_ = 0;        // reads of the mapping since the clock was looked at
    unsigned seen_ = 0;    // the request of the last look (newrequest)
    uint64_t checked_ = 0; // when the size of the mapped file was last looked at
};

// What is said when the system fails a read of an open file (an I/O
// error, not the end of the file) or the lookup of a file: installed by the
// program, which forms the failure message and hands it to the sink (null:
// the printed form); with none installed, nothing is said. A file that is
// open is reported once.
void setreadfail(void (*fn)(const char *path, msgsink *to));
void readfail(const char *path, msgsink *to = nullptr);

// Writes bytes to path (created or truncated); 0 or -1. With durable the
// bytes are synced to the device before the file is closed.
int savefile(const char *path, std::string_view bytes, bool durable = false);
// Reads a whole file into out; 0 or -1. Any kind of file is read, a pipe
// too (a tool's input may come through one).
int loadfile(const char *path, std::string &out);
// A text file read in order as the C library's streams read one, a byte,
// a line or a block at a time, opened as rofile::open opens (a regular file
// only, never waiting).
class textfile {
  public:
    bool open(const char *path) { return f_.open(path); }
    // The next byte, or -1 at the end or on an error.
    int get();
    // As fgets: up to size - 1 bytes, up to and including a newline, and a
    // NUL; false when the end comes before any byte, or on an error.
    bool gets(char *buf, size_t size);
    // Up to n bytes; fewer at the end or on an error.
    size_t read(void *buf, size_t n);
    // Back to the first byte, the error forgotten.
    void rewind();
    bool error() const { return failed_; }

  private:
    rofile f_;
    bool failed_ = false;
};

// mkdir -p: path and the directories on its way; false on failure.
bool makedirs(const std::string &path);
// The directory part of a path ("." for a bare name, "/" for one at the root).
std::string dirof(const std::string &path);
// Removes a path and everything below it; quiet when it does not exist.
void removetree(const std::string &path);
