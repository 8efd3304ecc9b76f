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
const char *const opnames[sysopcount] = {"open",   "read",  "write", "close", "stat", "rename",
                                         "remove", "mkdir", "list",  "lock",  "sync"};
const char *const kindnames[] = {"none", "eio", "enospc", "partial", "nosys"};

struct faultstate {
    bool ready = false;
    uint64_t count[sysopcount] = {};
    int op = -1; // the kind of call to fail, and which one of them
    uint64_t at = 0;
    faultkind kind = faultkind::none;
    bool fired = false;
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
        std::fprintf(f, "fired %s %llu %s\n", opnames[st.op],
                     static_cast<unsigned long long>(st.at), kindnames[static_cast<int>(st.kind)]);
    std::fclose(f);
}

extern "C" void logatexit() {
    writelog();
}

[[noreturn]] void badspec(const char *spec) {
    std::fprintf(
        stderr,
        "KOTOMARU_FAULT=%s: not OP:K:KIND (OP open, read, write, close, stat, "
        "rename, remove, mkdir, list, lock or sync; K from 1; KIND eio, enospc, partial or "
        "nosys, partial for read and write only)\n",
        spec);
    std::exit(125);
}

// "read:17:eio": the 17th read fails with EIO; "rename:1:nosys": the first
// rename is a call the system does not offer.
void parse(const char *spec) {
    const std::string s = spec;
    const size_t a = s.find(':'), b = a == std::string::npos ? a : s.find(':', a + 1);
    if (b == std::string::npos) badspec(spec);
    const std::string op = s.substr(0, a), k = s.substr(a + 1, b - a - 1), kind = s.substr(b + 1);
    for (int i = 0; i < sysopcount; i++)
        if (op == opnames[i]) st.op = i;
    char *end = nullptr;
    st.at = std::strtoull(k.c_str(), &end, 10);
    if (st.op < 0 || k.empty() || *end || st.at == 0) badspec(spec);
    if (kind == "eio")
        st.kind = faultkind::eio;
    else if (kind == "enospc")
        st.kind = faultkind::nospace;
    else if (kind == "partial" && (op == "read" || op == "write"))
        st.kind = faultkind::partial;
    else if (kind == "nosys")
        st.kind = faultkind::nosys;
    else
        badspec(spec);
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
    if (i == st.op && k == st.at && (st.kind != faultkind::partial || n >= 2)) {
        st.fired = true;
        out = st.kind;
    }
    // A call made after the log was written (by a destructor that runs
    // later at the exit) is counted in it too.
    if (st.logged) writelog();
    return out;
}
