// The suffix-match index written beside a forward index: the same header,
// page counts and element-number table, with the leaf keys replaced by the
// readings reversed two bytes at a time, in the order that kotomaru -f
// gives them, so that both ways produce the same file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/wfile.h"
#include "commands/revsort.h"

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
    // The suffix index of the forward index file fwd, into out. False when
    // a file cannot be read or written, and with *bad set when fwd is no
    // whole index or its items were not the ones added.
    bool write(const std::string &fwd, wfile &out, bool *bad);

  private:
    recsort sort_;
    std::string key_;
    uint64_t n_ = 0;
};
