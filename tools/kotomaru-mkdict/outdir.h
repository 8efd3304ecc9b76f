// The output directory of a build: written under a temporary name beside
// its final place and put in place only when every file is complete, with a
// lock beside it that keeps a second compiler out meanwhile.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "base/fileio.h" // makedirs, dirof, removetree
#include "base/wfile.h"

class outdir {
  public:
    outdir() = default;
    outdir(const outdir &) = delete;
    outdir &operator=(const outdir &) = delete;
    // Removes the temporary directory unless commit() succeeded.
    ~outdir();

    // Takes the lock "<final>.lock" and creates the temporary directory
    // "<final>.partXXXXXX" beside final (and final's parent directories).
    // With the lock, what killed compilers left beside final goes first:
    // their temporary directories, and an old directory moved aside, which
    // is put back in final's place when final is missing (a run that ended
    // between moving the old one out and the new one in). False with a
    // message in *why: the lock is another compiler's, or the directory
    // cannot be made (syserrtext says why).
    bool begin(const std::string &final, std::string *why);
    // Where rel is written in the temporary directory.
    std::string path(const std::string &rel) const;
    // A directory in the temporary one for the build's scratch files (sort
    // runs, pages to be put together), gone before the commit.
    const std::string &scratch() const { return scratch_; }
    // Creates rel in the temporary directory for writing (and the
    // directories on the way); false on failure, with the path in *where.
    bool create(const std::string &rel, wfile &f, size_t bufsize, std::string *where);
    // Writes bytes to rel in the temporary directory, synced; false on
    // failure, with the failing path in *where.
    bool write(const std::string &rel, std::string_view bytes, std::string *where);
    // Copies a file to rel in the temporary directory, a piece at a time.
    bool copy(const std::string &from, const std::string &rel, std::string *where);
    // Moves the directory into place, every directory of it synced before
    // and the parent directory after. An existing directory there is
    // replaced when replace is set: swapped with the new one in one step
    // where the system can (then removed), else moved aside, the new one
    // moved in, and the old one removed; otherwise that is an error. False
    // with a message in *why.
    bool commit(bool replace, std::string *why);
    // The temporary directory, where the files written so far are.
    const std::string &temp() const { return tmp_; }

  private:
    bool recover(std::string *why);
    void madedirs(const std::string &path);
    bool makeway(const std::string &path);
    bool syncall(std::string *why);

    dirlock lock_; // declared first: it goes last
    std::string final_, tmp_, scratch_;
    std::set<std::string> dirs_; // the directories of the temporary tree
    bool done_ = false;
};

// Whether the name is taken (by a symbolic link that leads nowhere too).
bool exists(const std::string &path);
