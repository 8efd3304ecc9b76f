// The suffix-index builder's sort: byte strings ordered as the C locale
// orders lines (unsigned bytes, a string before every longer one it begins),
// held in memory up to a fixed budget and, above it, spilled as sorted runs
// to scratch files and merged back. Also the buffered reading of a work file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fileio.h"
#include "base/wfile.h"

// Receives the sorted strings one at a time; false stops the sort with a failure.
class recsink {
  public:
    virtual bool put(const unsigned char *p, size_t n) = 0;

  protected:
    ~recsink() = default;
};

class recsort {
  public:
    // budget: every byte the sort holds at any moment (its store, its run
    // buffers and its scratch-file buffer); runbase: the name its scratch
    // files are made beside ("<runbase>.XXXXXX"); poll: called now and then
    // (an interrupt point), or null.
    recsort(size_t budget, std::string runbase, void (*poll)() = nullptr);
    recsort(const recsort &) = delete;
    recsort &operator=(const recsort &) = delete;

    // The longest string add() takes.
    size_t maxlen() const { return maxlen_; }
    // False when the string is longer than maxlen() or a run cannot be
    // written (the failure is kept: later calls fail too).
    bool add(const void *p, size_t n);
    // Orders what was added; with runs, writes the last one and merges them
    // down to as many as one pass reads at once. False when a run cannot be
    // written or read back.
    bool sort();
    // Hands every string to out in order; false when a run cannot be read
    // or out refuses one. After sort().
    bool drain(recsink &out);
    // The scratch files written so far (for the tests: the spill path ran).
    uint64_t spilled() const { return spilled_; }

  private:
    // A string's place in the store, with 16 of its bytes (big-endian,
    // zero-padded), which decide most comparisons without touching it.
    struct entry {
        uint64_t a, b;
        uint32_t off, len;
    };
    struct runin;

    entry *entries();
    bool room(size_t n) const;
    void order();
    bool spill();
    bool merge(std::vector<std::unique_ptr<wfile>> &runs, recsink &out);
    bool mergepass();
    size_t fanin() const;
    void alloc();

    size_t budget_, store_, iobuf_, maxlen_;
    std::string runbase_;
    void (*poll_)();
    std::unique_ptr<unsigned char[]> mem_; // store_ bytes: strings up, entries down
    std::unique_ptr<uint32_t[]> heads_;    // strings by their first headw_ bytes
    std::unique_ptr<uint32_t[]> wide_;     // counts and places of a two-byte sort
    int headw_;
    size_t top_ = 0, nent_ = 0;
    bool sorted_ = false, failed_ = false;
    std::vector<std::unique_ptr<wfile>> runs_;
    uint64_t spilled_ = 0;
};

// A work file read in order through a buffer of its own.
class rbuf {
  public:
    // cap: the buffer's bytes; grow: a longer line enlarges it (a work
    // file's line is read whole, whatever its length).
    explicit rbuf(size_t cap, bool grow = false) : cap_(cap ? cap : 1), grow_(grow) {}
    bool open(const char *path);
    // The next line without its newline, in view; nl tells whether it had
    // one. False at the end of the file, and on a read error (failed()) or a
    // line longer than the buffer (toolong()).
    bool line(std::string_view &view, bool &nl);
    // The next n bytes; false at the end or on an error.
    bool bytes(size_t n, const unsigned char *&p);
    bool failed() const { return failed_; }
    bool toolong() const { return toolong_; }
    uint64_t consumed() const { return consumed_; }

  private:
    bool fill();
    rofile f_;
    size_t cap_;
    bool grow_;
    std::unique_ptr<char[]> buf_;
    size_t beg_ = 0, end_ = 0;
    uint64_t consumed_ = 0;
    bool eof_ = false, failed_ = false, toolong_ = false;
};
