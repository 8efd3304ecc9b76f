// Files a build writes: each one under a unique temporary name beside its
// final name, renamed into place only when complete, so that nothing ever
// finds a part of one under the final name; the same for a directory of
// files; a lock that keeps a second build out of a directory; and the few
// file operations around them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/sysio.h"

// A name this process has made and must remove when it ends early (a
// temporary file, a lock file). Every live one is on one list, so that a run
// that ends at once can remove them all (droptemps) without unwinding; the
// process's exit does so too (not _exit, nor a signal that kills it). A
// forked child that calls exit would remove its parent's as well, so a
// process forks only while it has none.
class tempname {
  public:
    tempname();
    tempname(const tempname &) = delete;
    tempname &operator=(const tempname &) = delete;
    ~tempname();
    // tree: the name is a directory, removed with everything in it.
    void set(std::string path, bool tree = false);
    // Forgets the name without removing the file (it has been renamed).
    void forget() {
        path_.clear();
        tree_ = false;
    }
    // Removes the file and forgets the name.
    void remove();
    const std::string &path() const { return path_; }
    bool empty() const { return path_.empty(); }

  private:
    friend void droptemps();
    std::string path_;
    bool tree_ = false;
    tempname *prev_ = nullptr, *next_ = nullptr;
};

// Removes every file of a live tempname and forgets the names: for a run that
// ends at once (an interrupt), where no destructor runs.
void droptemps();

// A new file written under "<final>.XXXXXX" (six letters and digits, made
// afresh until the name is new), readable and writable, mode 0644 less the
// umask. write() appends through a buffer at the write position; the
// positioned operations go straight to the file after the buffer. Every
// failure is kept: commit() then refuses, and the temporary goes.
class wfile {
  public:
    wfile() = default;
    wfile(const wfile &) = delete;
    wfile &operator=(const wfile &) = delete;
    ~wfile() { discard(); }

    // bufsize: the bytes write() gathers before they go to the file.
    bool create(const std::string &final, size_t bufsize = 65536);
    // A new file under path itself, which must be free: a file of a
    // directory that is put in place as a whole once complete. commit()
    // then syncs and closes it where it is.
    bool createat(const std::string &path, size_t bufsize = 65536);
    bool isopen() const { return f_.isopen(); }
    // The temporary name while the file is open or finished.
    const std::string &path() const { return tmp_.path(); }
    // False once any write, flush or seek has failed.
    bool ok() const { return f_.isopen() && !failed_; }

    bool write(const void *p, size_t n) {
        if (n <= buf_.size() - used_) {
            if (n) std::memcpy(buf_.data() + used_, p, n);
            used_ += n;
            return !failed_;
        }
        return writeslow(p, n);
    }
    bool write(const std::string &s) { return write(s.data(), s.size()); }
    // The position the next write() goes to.
    bool seek(uint64_t pos);
    bool flush();
    bool writeat(uint64_t pos, const void *p, size_t n);
    // The bytes read at pos, up to n: fewer at the end of the file or on an
    // error. What the buffer holds is read from it, without a flush.
    size_t readat(uint64_t pos, void *p, size_t n);

    // Flushes, syncs and closes the file and renames it over its final name,
    // the directory synced before and after; false (and the temporary
    // removed) when anything failed since create(), or when the directory
    // could not be synced after the rename (the new file is then in place).
    bool commit();
    // Flushes and closes the file and keeps it under its temporary name (a
    // scratch file to read back, removed with discard()); false on failure.
    bool finish();
    // Closes the file if open and removes the temporary.
    void discard();

  private:
    bool begin(const std::string &final, size_t bufsize, bool named);
    bool writeslow(const void *p, size_t n);
    bool closefd();

    sysfile f_;
    std::string final_;
    tempname tmp_;
    std::vector<char> buf_;
    size_t used_ = 0;
    uint64_t pos_ = 0; // where the buffer's first byte goes
    bool failed_ = false;
    bool named_ = false; // made by createat: no rename
};

// A new directory made as "<final>.XXXXXX" beside its final name, whose
// files are written into it (as wfiles, or otherwise under path()), then
// renamed into place as a whole by commit(). An existing directory under
// the final name stays as it is until then: it is moved aside, the new one
// renamed in, and only then the old one removed (a file under the final
// name is not replaced: commit fails). Until commit() the directory is a
// tempname, so an early end removes it with everything in it.
class wdir {
  public:
    wdir() = default;
    wdir(const wdir &) = delete;
    wdir &operator=(const wdir &) = delete;
    ~wdir() { discard(); }

    // Makes the temporary directory; false on failure (syserrtext says why).
    bool create(const std::string &final);
    // The temporary directory while it is being written.
    const std::string &path() const { return tmp_.path(); }
    // Renames the directory over its final name, it and the directory it
    // goes to synced before and the latter after; false (and the temporary
    // removed, the old directory left where it was) on failure, or when the
    // last sync failed (the new directory is then in place).
    bool commit();
    // Removes the temporary directory with everything in it.
    void discard() { tmp_.remove(); }

  private:
    std::string final_;
    tempname tmp_;
};

// An exclusive lock on a lock file, held until release() or the end of the
// process. take() never waits. The lock file exists only while it is held:
// release() removes it before letting go, and take() checks that the file it
// locked is still the one under the name.
class dirlock {
  public:
    enum result {
        held,       // the lock is ours
        busy,       // another process holds it
        unavailable // the lock file cannot be made (nor, then, any other file there)
    };
    dirlock() = default;
    dirlock(const dirlock &) = delete;
    dirlock &operator=(const dirlock &) = delete;
    ~dirlock() { release(); }

    result take(const std::string &path);
    void release();

  private:
    sysfile f_;
    tempname name_;
};

// The temporaries of final that runs ended without cleaning up may have
// left beside it (killed, or the power gone): the names final, infix ("."
// for a wfile's, ".part" for a directory systempdir made), and six letters
// and digits, as paths beside final; empty when its directory cannot be
// listed.
std::vector<std::string> tempsof(const std::string &final, const std::string &infix);
// Removes the wfile temporaries of final: for a caller that holds the lock
// that every writer of final holds while it writes, so that their owners
// are gone.
void dropstale(const std::string &final);

// The size of a file in bytes, or -1 when it cannot be had (no such file).
int64_t filesize(const char *path);
// Removes a file; false when it could not be removed (or was not there).
bool removefile(const char *path);
// Renames a file over another; false on failure.
bool renamefile(const char *from, const char *to);
// A write beyond the file-size limit then fails (EFBIG) and takes the
// ordinary error path, instead of the signal ending the process.
void ignorefsize();
