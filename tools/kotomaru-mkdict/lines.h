// A source read a line at a time through a buffer of its own, whatever kind
// of file it is (a pipe too), so that no source is held whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/sysio.h"

class linereader {
  public:
    linereader() = default;
    linereader(const linereader &) = delete;
    linereader &operator=(const linereader &) = delete;
    ~linereader();

    // Opens path, from its start (again, when it was open).
    bool open(const std::string &path);
    // Whether it is a regular file (which can be read again; a pipe cannot).
    bool regular() const { return size_ >= 0; }
    // The next line without its newline (a CR before it stays), valid until
    // the next call; what follows the last newline is a line when it is not
    // empty. False at the end of the file, or on a read error (failed()).
    bool next(std::string_view &line);
    // Whether the line that next gave last ended with a newline.
    bool ended() const { return ended_; }
    bool failed() const { return failed_; }

  private:
    bool fill();
    sysfile f_;
    std::vector<char> buf_;
    size_t beg_ = 0, end_ = 0;
    int64_t size_ = -1;
    bool eof_ = false, failed_ = false, ended_ = false;
};
