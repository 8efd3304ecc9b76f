// Temporary output directory, its lock, what killed builds left beside it,
// and the synced move into place, on the system interface.
#include "outdir.h"

#include <algorithm>
#include <vector>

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

std::string failtext(const std::string &what, const std::string &path) {
    return what + " " + path + ": " + syserrtext();
}

} // namespace

bool exists(const std::string &path) {
    return sysnamekind(path.c_str()) != syskind::none;
}

outdir::~outdir() {
    if (!tmp_.empty() && !done_) removetree(tmp_);
}

bool outdir::begin(const std::string &final, std::string *why) {
    final_ = final;
    while (final_.size() > 1 && syslastsep(final_) == final_.size() - 1)
        final_.pop_back();
    auto beside = [&] {
        *why = "cannot create a directory beside " + final_ + ": " + syserrtext();
        return false;
    };
    if (!makedirs(dirof(final_))) return beside();
    // Where no lock can be made no directory can be either: that failure
    // then says why.
    const dirlock::result locked = lock_.take(final_ + ".lock");
    if (locked == dirlock::busy) {
        *why = "another kotomaru-mkdict is writing " + final_;
        return false;
    }
    if (locked == dirlock::held && !recover(why)) return false;
    tmp_ = makesibling(final_, "part");
    if (tmp_.empty()) return beside();
    dirs_.insert(tmp_);
    scratch_ = joinpath(tmp_, ".scratch");
    if (!sysmkdir(scratch_.c_str())) return beside();
    return true;
}

// Every compiler that writes beside final holds the lock while it does: with
// the lock ours, the temporary directories there are the ones of compilers
// that are gone.
bool outdir::recover(std::string *why) {
    std::vector<std::string> olds = tempsof(final_, ".old");
    std::sort(olds.begin(), olds.end());
    if (!olds.empty() && sysnamekind(final_.c_str()) == syskind::none &&
        syslasterr() == syserr::notfound) {
        // The old directory went aside and the new one never came: it is
        // put back, the one that was complete.
        if (!sysrename(olds[0].c_str(), final_.c_str()) || !syssyncdir(dirof(final_).c_str())) {
            *why = "cannot put " + olds[0] + " back in place of " + final_ + ": " + syserrtext();
            return false;
        }
        olds.erase(olds.begin());
    }
    if (!exists(final_)) olds.clear(); // kept while no directory stands in its place
    for (const std::string &p : tempsof(final_, ".part"))
        removetree(p);
    for (const std::string &p : olds)
        removetree(p);
    return true;
}

std::string outdir::path(const std::string &rel) const {
    return joinpath(tmp_, rel);
}

// The directories from the temporary one down to path's, for the syncs of
// the commit.
void outdir::madedirs(const std::string &path) {
    for (std::string d = dirof(path); d.size() >= tmp_.size() && d != "."; d = dirof(d)) {
        if (!dirs_.insert(d).second || d == tmp_) break;
    }
}

// The directories on the way to path, made unless made before.
bool outdir::makeway(const std::string &path) {
    if (dirs_.count(dirof(path))) return true;
    if (!makedirs(dirof(path))) return false;
    madedirs(path);
    return true;
}

bool outdir::create(const std::string &rel, wfile &f, size_t bufsize, std::string *where) {
    const std::string p = path(rel);
    *where = p;
    return makeway(p) && f.createat(p, bufsize);
}

bool outdir::write(const std::string &rel, std::string_view bytes, std::string *where) {
    const std::string p = path(rel);
    *where = p;
    return makeway(p) && savefile(p.c_str(), bytes, true) == 0;
}

bool outdir::copy(const std::string &from, const std::string &rel, std::string *where) {
    rofile in;
    *where = from;
    if (!in.open(from.c_str())) return false;
    wfile out;
    if (!create(rel, out, 65536, where)) return false;
    std::vector<char> buf(65536);
    for (;;) {
        const long n = in.read(buf.data(), buf.size());
        if (n < 0) {
            *where = from;
            return false;
        }
        if (n == 0) break;
        if (!out.write(buf.data(), size_t(n))) return false;
    }
    return out.commit();
}

// The scratch directory gone, then every directory of the tree and the one
// it is put in synced: the names in them are durable before the move.
bool outdir::syncall(std::string *why) {
    removetree(scratch_);
    if (exists(scratch_)) {
        *why = failtext("cannot remove", scratch_);
        return false;
    }
    for (auto d = dirs_.rbegin(); d != dirs_.rend(); ++d)
        if (!syssyncdir(d->c_str())) {
            *why = failtext("cannot sync", *d);
            return false;
        }
    if (!syssyncdir(dirof(final_).c_str())) {
        *why = failtext("cannot sync", dirof(final_));
        return false;
    }
    return true;
}

bool outdir::commit(bool replace, std::string *why) {
    if (!syncall(why)) return false;
    const std::string parent = dirof(final_);
    const syskind there = sysnamekind(final_.c_str());
    if (there == syskind::none && syslasterr() != syserr::notfound) {
        *why = failtext("cannot look up", final_);
        return false;
    }
    std::string old; // the directory that was there, once out of its place
    if (there == syskind::none) {
        if (!sysrename(tmp_.c_str(), final_.c_str())) {
            *why = "cannot rename " + tmp_ + " to " + final_ + ": " + syserrtext();
            return false;
        }
    } else if (!replace) {
        *why = final_ + " exists (give --force to replace it)";
        return false;
    } else if (sysexchange(tmp_.c_str(), final_.c_str())) {
        // In one step: the new directory in place, the old one under the
        // temporary name.
        old = tmp_;
    } else if (syslasterr() != syserr::unsupported) {
        *why = "cannot swap " + tmp_ + " with " + final_ + ": " + syserrtext();
        return false;
    } else {
        // Two steps, with a moment when final names nothing: a run killed
        // then is mended by the next one (begin puts the old one back).
        old = makesibling(final_, "old");
        if (old.empty() || !sysrename(final_.c_str(), old.c_str())) {
            *why = "cannot move " + final_ + " aside: " + syserrtext();
            if (!old.empty()) sysrmdir(old.c_str());
            return false;
        }
        if (!sysrename(tmp_.c_str(), final_.c_str())) {
            *why = "cannot rename " + tmp_ + " to " + final_ + ": " + syserrtext();
            sysrename(old.c_str(), final_.c_str());
            return false;
        }
    }
    done_ = true;
    const bool synced = syssyncdir(parent.c_str());
    if (!synced) *why = failtext("cannot sync", parent);
    if (!old.empty()) removetree(old);
    return synced;
}
