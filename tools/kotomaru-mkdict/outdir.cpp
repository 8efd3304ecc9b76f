// Temporary output directory, atomic rename into place, and the few file
// operations the compiler needs, on the system interface.
#include "outdir.h"

#include "base/fileio.h"
#include "base/sysio.h"

namespace {

// Builds a directory tree under a temporary name and swaps it into place by renaming. begin() must
// come first, as it sets the final and temporary paths the other methods share; write() and copy()
// then fill the tree and commit() moves it. Until commit() sets done_, the destructor deletes the
// temporary tree, so an early return leaves no partial output behind.
std::string joinpath(const std::string &a, const std::string &b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

// A fresh directory beside final: "<final>.<what>XXXXXX".
std::string makesibling(const std::string &final, const char *what) {
    std::string made;
    return systempdir(final + "." + what, made) ? made : std::string();
}

} // namespace

bool exists(const std::string &path) {
    return sysnamekind(path.c_str()) != syskind::none;
}

outdir::~outdir() {
    if (!tmp_.empty() && !done_) removetree(tmp_);
}

bool outdir::begin(const std::string &final) {
    final_ = final;
    // With a trailing separator kept, the temporary name would land inside the final directory
    // instead of beside it: "out/" would give "out/.part...".
    while (final_.size() > 1 && syslastsep(final_) == final_.size() - 1)
        final_.pop_back();
    if (!makedirs(dirof(final_))) return false;
    tmp_ = makesibling(final_, "part");
    return !tmp_.empty();
}

bool outdir::write(const std::string &rel, std::string_view bytes, std::string *where) {
    std::string path = joinpath(tmp_, rel);
    *where = path;
    if (!makedirs(dirof(path))) return false;
    return savefile(path.c_str(), bytes) == 0;
}

bool outdir::copy(const std::string &from, const std::string &rel, std::string *where) {
    std::string bytes;
    *where = from;
    // Until the source is loaded *where names the source; after that write() sets it to the
    // destination, so the message names the file that failed.
    if (loadfile(from.c_str(), bytes) != 0) return false;
    return write(rel, bytes, where);
}

bool outdir::commit(bool replace, std::string *why) {
    std::string aside;
    const syskind there = sysnamekind(final_.c_str());
    // A lookup that failed for another reason than a missing name does not prove the name is free.
    if (there == syskind::none && syslasterr() != syserr::notfound) {
        *why = "cannot look up " + final_ + ": " + syserrtext();
        return false;
    }
    if (there != syskind::none) {
        if (!replace) {
            *why = final_ + " exists (give --force to replace it)";
            return false;
        }
        // makesibling() creates an empty directory and the old one is renamed onto it, so a failed
        // rename has that empty directory to remove.
        aside = makesibling(final_, "old");
        if (aside.empty() || !sysrename(final_.c_str(), aside.c_str())) {
            *why = "cannot move " + final_ + " aside: " + syserrtext();
            if (!aside.empty()) sysrmdir(aside.c_str());
            return false;
        }
    }
    if (!sysrename(tmp_.c_str(), final_.c_str())) {
        *why = "cannot rename " + tmp_ + " to " + final_ + ": " + syserrtext();
        // Puts the old directory back under its name, since the new one did not get there.
        if (!aside.empty()) sysrename(aside.c_str(), final_.c_str());
        return false;
    }
    done_ = true;
    if (!aside.empty()) removetree(aside);
    return true;
}
