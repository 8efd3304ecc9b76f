// The suffix-match index written beside a forward index: the same header,
// page counts and element-number table, with the leaf keys replaced by the
// readings reversed two bytes at a time, in the order that kotomaru -f
// gives them, so that both ways produce the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/revsort.h"
#include "files/idxwrite.h"

// The forward index's bytes, read at positions.
class revsource {
  public:
    virtual int64_t size() const = 0;
    virtual bool readat(uint64_t pos, void *p, size_t n) = 0;

  protected:
    ~revsource() = default;
};

// The suffix index built from the forward index's items one at a time, its
// keys sorted within a budget.
class revwriter {
  public:
    // budget: the bytes its sort holds (above them it spills to scratch
    // files "<runbase>.XXXXXX").
    revwriter(size_t budget, const std::string &runbase);
    // The reversed full reading of the forward index's next leaf item
    // (as -f takes it: kanaread, revchars of commands/revidx.h), with the
    // item's list offset and count bytes as they stand in it; false when
    // the sort cannot take it.
    bool add(std::string_view fullrev, const unsigned char offcount[8]);
    // The suffix index of the forward index fwd, into out (which holds
    // nothing yet). False when a file cannot be read or written, and with
    // *bad set when fwd is no whole index or its items were not the ones
    // added.
    bool write(revsource &fwd, idxout &out, bool *bad);

  private:
    recsort sort_;
    std::string key_;
    uint64_t n_ = 0;
};

// The same for a forward index file in memory: fullrev[k] is the reversed
// full reading of its k-th leaf item. Empty when the forward file is not a
// whole index or the count does not match.
std::string revindex(const std::string &forward, const std::vector<std::string> &fullrev);
