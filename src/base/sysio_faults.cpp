// The fault injector of the fault-injection programs: the calls of the
// system interface counted by kind, the one KOTOMARU_FAULT names failed, and
// the counts written to KOTOMARU_FAULTLOG when the process ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/sysfaults.h"

namespace {

// In the order of sysop.
const char *const opnames[sysopcount] = {"open",   "read",   "write", "close", "stat",
                                         "rename", "remove", "mkdir", "list",  "lock",
                                         "sync",   "map",    "poll"};
const char *const kindnames[] = {"none", "eio", "enospc", "partial", "nosys"};

// One fault asked for: the at-th call of op (every call: 0) fails as kind.
struct faultspec {
    int op = -1;
    uint64_t at = 0;
    faultkind kind = faultkind::none;
};
constexpr int maxspecs = 4;

struct faultstate {
    bool ready = false;
    uint64_t count[sysopcount] = {};
    faultspec specs[maxspecs];
    int nspecs = 0;
    // The fault of a numbered call that came (calls failed every time are
    // the run's conditions, not its fault).
    bool fired = false;
    faultspec met;
    const char *log = nullptr;
    bool logged = false; // the log has been written once: calls after it write it again
};
faultstate st;

void writelog() {
    st.logged = true;
    std::FILE *f = std::fopen(st.log, "w");
    if (!f) return;
    for (int i = 0; i < sysopcount; i++)
        std::fprintf(f, "%s %llu\n", opnames[i], static_cast<unsigned long long>(st.count[i]));
    if (st.fired)
        std::fprintf(f, "fired %s %llu %s\n", opnames[st.met.op],
                     static_cast<unsigned long long>(st.met.at),
                     kindnames[static_cast<int>(st.met.kind)]);
    std::fclose(f);
}

extern "C" void logatexit() {
    writelog();
}

[[noreturn]] void badspec(const char *spec) {
    std::fprintf(
        stderr,
        "KOTOMARU_FAULT=%s: not OP:K:KIND[,OP:K:KIND...] (OP open, read, write, close, stat, "
        "rename, remove, mkdir, list, lock, sync, map or poll; K from 1, or * for every call; "
        "KIND eio, enospc, partial or nosys, partial for read and write only; at most four)\n",
        spec);
    std::exit(125);
}

// "read:17:eio": the 17th read fails with EIO; "rename:1:nosys": the first
// rename is a call the system does not offer; "map:*:eio": every map fails.
faultspec parseone(const std::string &s, const char *spec) {
    faultspec f;
    const size_t a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
    if (b == std::string::npos) badspec(spec);
    const std::string op = s.substr(0, a), k = s.substr(a + 1, b - a - 1), kind = s.substr(b + 1);
    for (int i = 0; i < sysopcount; i++)
        if (op == opnames[i]) f.op = i;
    if (k != "*") {
        char *end = nullptr;
        f.at = std::strtoull(k.c_str(), &end, 10);
        if (k.empty() || *end || f.at == 0) badspec(spec);
    }
    if (f.op < 0) badspec(spec);
    if (kind == "eio")
        f.kind = faultkind::eio;
    else if (kind == "enospc")
        f.kind = faultkind::nospace;
    else if (kind == "partial" && (op == "read" || op == "write"))
        f.kind = faultkind::partial;
    else if (kind == "nosys")
        f.kind = faultkind::nosys;
    else
        badspec(spec);
    return f;
}

void parse(const char *spec) {
    const std::string all = spec;
    for (size_t from = 0;;) {
        const size_t comma = all.find(',', from);
        if (st.nspecs == maxspecs) badspec(spec);
        st.specs[st.nspecs++] = parseone(all.substr(from, comma - from), spec);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
}

void setup() {
    st.ready = true;
    if (const char *spec = std::getenv("KOTOMARU_FAULT"); spec && *spec) parse(spec);
    st.log = std::getenv("KOTOMARU_FAULTLOG");
    if (st.log && *st.log)
        std::atexit(logatexit);
    else
        st.log = nullptr;
}

} // namespace

faultkind sysfault(sysop op, size_t n) {
    if (!st.ready) setup();
    const int i = static_cast<int>(op);
    const uint64_t k = ++st.count[i];
    faultkind out = faultkind::none;
    for (int j = 0; j < st.nspecs && out == faultkind::none; j++) {
        const faultspec &f = st.specs[j];
        if (f.op != i || (f.at != 0 && f.at != k)) continue;
        if (f.kind == faultkind::partial && n < 2) continue;
        if (f.at != 0) {
            st.fired = true;
            st.met = f;
        }
        out = f.kind;
    }
    // A call made after the log was written (by a destructor that runs
    // later at the exit) is counted in it too.
    if (st.logged) writelog();
    return out;
}
