// Starts a Windows build of a program under wine64 as the tests start the
// program of this host: with the arguments as a Windows user would have
// typed them. A Windows program receives its command line in Unicode and
// reads it in the code of the run; a test hands over bytes in that code.
// So the arguments (and KOTOMARU) are turned into UTF-8 from that code
// here, and wine is told that its command line is UTF-8:
//   winlaunch PROGRAM.exe ARGS...
// The code of the run is kotomaru's: Shift-JIS, unless a -c word of
// KOTOMARU or of the options (up to the first term) chooses another, or
// --json chooses UTF-8 (but for the debug reports and -f); the compiler's
// is Shift-JIS. JIS arguments are ASCII and pass as they are.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> words(const char *s) {
    std::vector<std::string> out;
    std::string w;
    for (; s && *s; s++) {
        if (*s == ' ' || *s == '\t') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += *s;
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The iconv name of the code kotomaru reads these options' names and terms in.
const char *runcode(const std::vector<std::string> &opts) {
    char code = 's';
    bool json = false, asis = false;
    for (size_t i = 0; i < opts.size(); i++) {
        const std::string &w = opts[i];
        if (w.size() < 2 || w[0] != '-') break; // the first term
        if (w == "--json" || w == "--export") json = true;
        if (w[1] == '-') continue;
        const char letter = lower(w[1]);
        if (letter == 'c' && w.size() > 2) code = lower(w[2]);
        if (letter == 'z' || letter == 'f') asis = true;
        if ((letter == 'd' || letter == 'g') && w.size() == 2) i++; // "-d DIR"
    }
    if (json && !asis) code = 'u';
    return code == 'u' ? "UTF-8" : code == 'e' ? "EUC-JP" : "CP932";
}

// s in UTF-8 from code; as it is when it does not convert (wine then
// receives what it makes of those bytes, as a program would).
std::string toutf8(const std::string &s, const char *code) {
    if (!std::strcmp(code, "UTF-8")) return s;
    iconv_t cd = iconv_open("UTF-8", code);
    if (cd == reinterpret_cast<iconv_t>(-1)) return s;
    std::string out(s.size() * 4 + 4, '\0');
    char *ip = const_cast<char *>(s.data()), *op = out.data();
    size_t il = s.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
    iconv_close(cd);
    if (!ok) return s;
    out.resize(out.size() - ol);
    return out;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: winlaunch PROGRAM.exe [ARGS...]\n");
        return 2;
    }
    const std::string prog = argv[1];
    const bool compiler = prog.find("kotomaru-mkdict") != std::string::npos;
    const char *env = std::getenv("KOTOMARU");
    std::vector<std::string> opts = compiler ? std::vector<std::string>{} : words(env);
    for (int i = 2; i < argc; i++)
        opts.push_back(argv[i]);
    const char *code = compiler ? "CP932" : runcode(opts);

    std::vector<std::string> args{"/usr/lib/wine/wine64", prog};
    for (int i = 2; i < argc; i++)
        args.push_back(toutf8(argv[i], code));
    if (env) setenv("KOTOMARU", toutf8(env, code).c_str(), 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!std::getenv("WINEDEBUG")) setenv("WINEDEBUG", "-all", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char *> v;
    for (std::string &a : args)
        v.push_back(a.data());
    v.push_back(nullptr);
    execv(v[0], v.data());
    std::perror("winlaunch: wine64");
    return 127;
}
