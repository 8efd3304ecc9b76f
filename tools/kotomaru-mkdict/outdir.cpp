// Temporary output directory, atomic rename into place, and the few file
// operations the compiler needs (POSIX).
#include "outdir.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/fileio.h"

namespace {

std::string joinpath(const std::string &a, const std::string &b) {
    if (a.empty()) return b;
    return a.back() == '/' ? a + b : a + "/" + b;
}

// A fresh name beside final made from a template: "<final>.<what>XXXXXX".
std::string makesibling(const std::string &final, const char *what) {
    std::string t = final + "." + what + "XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

} // namespace

bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool isdir(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makedirs(const std::string &path) {
    if (path.empty() || isdir(path)) return true;
    std::string parent = dirof(path);
    if (parent != path && parent != "." && parent != "/" && !makedirs(parent)) return false;
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && isdir(path));
}

std::string dirof(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void removetree(const std::string &path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *d = opendir(path.c_str())) {
            std::vector<std::string> names;
            while (dirent *e = readdir(d)) {
                if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            }
            closedir(d);
            for (const auto &n : names)
                removetree(joinpath(path, n));
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

outdir::~outdir() {
    if (!tmp_.empty() && !done_) removetree(tmp_);
}

bool outdir::begin(const std::string &final) {
    final_ = final;
    while (final_.size() > 1 && final_.back() == '/')
        final_.pop_back();
    if (!makedirs(dirof(final_))) return false;
    tmp_ = makesibling(final_, "part");
    if (tmp_.empty()) return false;
    // mkdtemp gives 0700; a dictionary is for everyone to read.
    chmod(tmp_.c_str(), 0755);
    return true;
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
    if (loadfile(from.c_str(), bytes) != 0) return false;
    return write(rel, bytes, where);
}

bool outdir::commit(bool replace, std::string *why) {
    std::string aside;
    if (exists(final_)) {
        if (!replace) {
            errno = EEXIST;
            *why = final_ + " exists (give --force to replace it)";
            return false;
        }
        aside = makesibling(final_, "old");
        if (aside.empty() || rename(final_.c_str(), aside.c_str()) != 0) {
            *why = "cannot move " + final_ + " aside: " + std::strerror(errno);
            if (!aside.empty()) rmdir(aside.c_str());
            return false;
        }
    }
    if (rename(tmp_.c_str(), final_.c_str()) != 0) {
        int e = errno;
        *why = "cannot rename " + tmp_ + " to " + final_ + ": " + std::strerror(e);
        if (!aside.empty()) rename(aside.c_str(), final_.c_str());
        errno = e;
        return false;
    }
    done_ = true;
    if (!aside.empty()) removetree(aside);
    return true;
}
