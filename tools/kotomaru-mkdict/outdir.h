// The output directory of a build: written under a temporary name beside
// its final place and renamed into place only when every file is complete.
#pragma once

#include <string>
#include <string_view>

#include "base/fileio.h" // makedirs, dirof, removetree

class outdir {
  public:
    outdir() = default;
    outdir(const outdir &) = delete;
    outdir &operator=(const outdir &) = delete;
    // Removes the temporary directory unless commit() succeeded.
    ~outdir();

    // Creates the temporary directory beside final (and final's parent
    // directories); false when that fails (syserrtext says why).
    bool begin(const std::string &final);
    // Writes bytes to rel in the temporary directory, creating directories
    // on the way; false on failure, with the failing path in *where.
    bool write(const std::string &rel, std::string_view bytes, std::string *where);
    // Copies a file to rel in the temporary directory.
    bool copy(const std::string &from, const std::string &rel, std::string *where);
    // Moves the directory into place. An existing directory there is
    // replaced when replace is set (moved aside, then removed); otherwise
    // that is an error. False with a message in *why.
    bool commit(bool replace, std::string *why);
    // The temporary directory, where the files written so far are.
    const std::string &temp() const { return tmp_; }

  private:
    std::string final_, tmp_;
    bool done_ = false;
};

// Whether the name is taken (by a symbolic link that leads nowhere too).
bool exists(const std::string &path);
