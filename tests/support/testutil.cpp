// Test helpers: hex strings, stdout capture, running the program, temp dirs.
#include "support/testutil.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/console.h"
#include "base/fileio.h"
#include "base/message.h"
#include "base/settings.h"
#include "base/status.h"
#include "files/readers.h"
#include "text/intr.h"
#include "text/output.h"

// Gives the tests byte-level tools, expected values worked out on their own, and ways to run code
// in this process, in a forked child or as a separate program. Runs of a separate program meet in
// spawn, which builds the environment, wires the descriptors, reads the output and collects the
// exit; the functions around it fill a runhow and pick where standard error goes. The status a run
// should have is then worked out from its output alone. Descriptor 1 and the working directory are
// changed for the whole process and put back afterwards, so these helpers count on nothing else
// using them meanwhile.
extern char **environ;

// Any character that is no hex digit is skipped, even between the two digits of a byte, so "8 2"
// gives the same byte as "82". An odd digit left at the end throws.
std::string h(const std::string &hex) {
    std::string out;
    int hi = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        // hi is the first digit of a byte waiting for its second, or -1 when none waits: for "82",
        // 8 is kept, then 8 * 16 + 2 = 0x82 is stored.
        if (hi < 0)
            hi = v;
        else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) throw std::invalid_argument("odd number of hex digits: " + hex);
    return out;
}

std::string hexof(const std::string &bytes) {
    std::string out;
    char buf[4];
    // The bytes are taken as unsigned char because a negative char would be widened and print as
    // ffffff82, which buf has no room for.
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        if (!out.empty()) out.push_back(' ');
        out += buf;
    }
    return out;
}

// Works on its own copy, so the caller's bytes stay as they were. The four bytes from at on must
// lie inside the string.
std::string patched32(std::string bytes, size_t at, uint32_t v) {
    put32le(bytes.data() + at, v);
    return bytes;
}

// Shift-JIS text in another code, worked out by row and cell (not by the
// writer's arithmetic). JIS shifts in before the first two-byte character of
// a run and back before the next single byte and at the end.
std::string sjisto(const std::string &s, char code, char in, char out_) {
    if (code == 's') return s;
    std::string out;
    bool shifted = false;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned l = static_cast<unsigned char>(s[i]);
        if (l < 0x81) {
            if (shifted) out += std::string("\x1b(") + out_;
            shifted = false;
            out += static_cast<char>(l);
            continue;
        }
        // The input must hold whole two-byte characters, since the second byte is taken without a
        // look at its range.
        unsigned t = static_cast<unsigned char>(s[++i]);
        // Each first byte covers two rows of 94 cells, and a second byte from 0x9F on means the
        // even row. For 82 A0 the row is 1 * 2 + 2 = 4 and the cell 0xA0 - 0x9E = 2, giving 24 22
        // in JIS and A4 A2 in EUC. First bytes from 0xE0 go on at row 63, and the cell formula
        // steps over 0x7F, which is never a second byte.
        unsigned row = (l < 0xA0 ? l - 0x81 : l - 0xC1) * 2 + (t >= 0x9F ? 2 : 1);
        unsigned cell = t >= 0x9F ? t - 0x9E : t >= 0x80 ? t - 0x40 : t - 0x3F;
        unsigned hi = row + 0x20, lo = cell + 0x20;
        if (code == 'e') {
            hi |= 0x80;
            lo |= 0x80;
        } else if (!shifted) {
            out += std::string("\x1b$") + in;
            shifted = true;
        }
        out += static_cast<char>(hi);
        out += static_cast<char>(lo);
    }
    if (shifted) out += std::string("\x1b(") + out_;
    return out;
}

std::string cp932toutf8(const std::string &s) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no CP932");
    // Four bytes for each input byte are more than UTF-8 needs here (a one-byte half-width kana
    // takes three), so iconv cannot run out of room.
    std::string out(s.size() * 4 + 16, '\0');
    char *ip = const_cast<char *>(s.data());
    char *op = out.data();
    size_t il = s.size(), ol = out.size();
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // A failed conversion fails the test but does not end it: what was converted up to the bad
    // byte is still returned.
    EXPECT_NE(r, static_cast<size_t>(-1)) << "not convertible: " << hexof(s);
    out.resize(out.size() - ol);
    return out;
}

bool iconvall(iconv_t cd, const std::string &in, std::string &out, size_t cap) {
    if (cap == 0) cap = in.size() * 4 + 8;
    // Puts the descriptor back in its initial state, as an earlier conversion that failed midway
    // may have left it shifted.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(cap, '\0');
    char *ip = const_cast<char *>(in.data()), *op = out.data();
    size_t il = in.size(), ol = cap;
    // On a false return out keeps its full cap bytes, so its content counts only when the result
    // is true.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    // The flush writes the closing escape of a code that shifts. It goes on with the same op and
    // ol, so those bytes count against cap too.
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
    out.resize(cap - ol);
    return true;
}

std::string utf8of(uint32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // For U+3042 the three bytes are E0 | 3, 80 | 1 and 80 | 2, that is E3 81 82.
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

std::string countline(long n) {
    return std::to_string(n) + "件の結果が表示されました\n\n";
}

std::string masked(std::string out) {
    const std::string mark = "経過時間: ";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
        at += mark.size();
        // Digits are replaced one for one up to the closing parenthesis, or to the end of the text
        // without one, so the length does not change. Going byte by byte is right in Shift-JIS,
        // whose second bytes start at 0x40, above the digits and the parenthesis.
        for (size_t i = at; i < out.size() && out[i] != ')'; i++)
            if (out[i] >= '0' && out[i] <= '9') out[i] = '#';
    }
    return out;
}

std::string capture(const std::function<void()> &fn) {
    // Text already buffered must go to the real standard output before descriptor 1 is switched;
    // the flush after fn likewise has to come before it is switched back. Since the descriptor
    // itself is replaced, writes that bypass stdio are caught too.
    std::fflush(stdout);
    char name[] = "/tmp/kotomaru-capture-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp");
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(fd);
    std::string out;
    loadfile(name, out);
    unlink(name);
    return out;
}

namespace {

void interruptafter(long usec) {
    // Zero needs a way of its own because setitimer with a zero value disarms the timer. Other
    // values must stay below 1,000,000, the limit of tv_usec; the interval stays zero, so the
    // signal comes once.
    if (usec == 0) {
        intrpending = 1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = onintr;
    sigaction(SIGALRM, &sa, nullptr);
    struct itimerval t {};
    t.it_value.tv_usec = usec;
    setitimer(ITIMER_REAL, &t, nullptr);
}

} // namespace

void runinterrupted(const std::function<void()> &build, long usec) {
    // The child is a copy of this process, buffers included: text still waiting here would
    // otherwise be written by both.
    std::fflush(stdout);
    EXPECT_EXIT(
        {
            if (!std::freopen("/dev/null", "w", stdout)) std::exit(3);
            interruptafter(usec);
            build();
            std::exit(0);
        },
        // Done before the signal came, or ended by it (the flag raised by
        // hand reads as the interrupt).
        [](int st) {
            // 130 is 128 + SIGINT. A child killed outright by a signal has not exited and fails
            // the check, as does status 3 from a failed freopen.
            return WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 130 ||
                                     WEXITSTATUS(st) == 128 + SIGALRM);
        },
        "");
}

const char *testbin() {
    const char *bin = std::getenv("KOTOMARU_TESTBIN");
    return bin && *bin ? bin : KOTOMARU_BIN;
}

std::string realdictdir() {
    const char *env = std::getenv("KOTOMARU_REALDICT");
    const std::string dir = env && *env ? env : KOTOMARU_REALDICT_DIR;
    struct stat st;
    // One data file stands for the whole dictionary. A directory named by the environment that
    // lacks it gives the empty string; the test build's directory is not tried instead.
    return stat((dir + "/data/dh01.dat").c_str(), &st) == 0 ? dir : "";
}

bool windowsbin() {
    const char *w = std::getenv("KOTOMARU_TESTWINDOWS");
    return w && *w;
}

bool fulltextbin() {
#if KOTOMARU_FTS
    return !windowsbin();
#else
    return false;
#endif
}

namespace {
// A Windows program's output with each CR LF turned back into LF (a CR
// of its own before an LF then stays: the program wrote CR CR LF).
std::string fromcrlf(const std::string &s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out += s[i];
    return out;
}

// Runs program with args in a clean environment (LC_ALL=C, PATH and the
// sanitizers' options, plus env), standard input from /dev/null. Standard
// error goes to errfile when one is given, else it stays the test's.
runresult spawn(const std::string &program, const std::vector<std::string> &args, const runhow &how,
                const std::string &errfile) {
    std::map<std::string, std::string> e{{"LC_ALL", "C"}};
    if (const char *p = std::getenv("PATH")) e["PATH"] = p;
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char *v = std::getenv(keep)) e[keep] = v;
    // Assigned last, so a test's own value replaces any set above, LC_ALL and PATH included.
    for (const auto &[k, v] : how.env)
        e[k] = v;
    std::vector<std::string> envstr;
    for (const auto &[k, v] : e)
        envstr.push_back(k + "=" + v);
    // The pointers are taken only once envstr is complete: a later push_back could move the
    // strings and leave them dangling. The same holds for argstr and argv.
    std::vector<char *> envp;
    for (auto &s : envstr)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argstr{program};
    argstr.insert(argstr.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &s : argstr)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int pipefd[2];
    if (how.terminal) {
        // The terminal's controlling end is read as the pipe would be.
        pipefd[0] = posix_openpt(O_RDWR | O_NOCTTY);
        if (pipefd[0] < 0 || grantpt(pipefd[0]) != 0 || unlockpt(pipefd[0]) != 0)
            throw std::runtime_error("posix_openpt");
        pipefd[1] = ::open(ptsname(pipefd[0]), O_RDWR | O_NOCTTY);
        if (pipefd[1] < 0) throw std::runtime_error("ptsname");
        termios t{};
        tcgetattr(pipefd[1], &t);
        // Raw mode turns off output processing, so a line feed arrives as written and not as CR
        // LF.
        cfmakeraw(&t);
        tcsetattr(pipefd[1], TCSANOW, &t);
    } else if (pipe(pipefd) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (how.outfile.empty())
        posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, how.outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    // File actions run in the order they were added, so descriptor 1 is already a copy of the
    // writing end when both original ends are closed.
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addclose(&fa, pipefd[1]);
    posix_spawn_file_actions_addopen(&fa, 0, how.infile.c_str(), O_RDONLY, 0);
    if (!errfile.empty())
        posix_spawn_file_actions_addopen(&fa, 2, errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    std::string oldcwd;
    // The child inherits the directory at the moment of the spawn, so relative paths for the
    // program and its files are looked up in how.cwd. The old directory is restored before a
    // failed spawn is reported.
    if (!how.cwd.empty()) {
        oldcwd = std::filesystem::current_path().string();
        std::filesystem::current_path(how.cwd);
    }
    // The signals that end a run as the program is normally started with
    // them, whatever the test was started with (a background job ignores
    // the interrupt).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t dfl;
    sigemptyset(&dfl);
    // SIGPIPE matters for readmax: were it inherited as ignored, a program writing to the closed
    // pipe would get an error from write and not be ended.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&dfl, sig);
    posix_spawnattr_setsigdefault(&attr, &dfl);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid;
    int rc = posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), envp.data());
    if (!how.cwd.empty()) std::filesystem::current_path(oldcwd);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // While this process held the writing end open, the read loop would never meet the end of the
    // output.
    close(pipefd[1]);
    runresult r;
    if (rc != 0) {
        close(pipefd[0]);
        throw std::runtime_error("cannot run " + program);
    }
    bool signalled = how.signal == 0;
    char buf[65536];
    for (;;) {
        // Checked ahead of readmax, so the signal still goes when both limits are reached
        // together. With one-byte reads it is sent at exactly after bytes; a program that writes
        // less gets no signal.
        if (!signalled && r.out.size() >= how.after) {
            kill(pid, how.signal);
            signalled = true;
        }
        if (how.readmax && r.out.size() >= how.readmax) break;
        // Small reads until the signal is sent, so that it goes while the
        // program still has much to write.
        size_t want = signalled ? sizeof buf : 1;
        if (how.readmax) want = std::min(want, how.readmax - r.out.size());
        ssize_t n = read(pipefd[0], buf, want);
        // Errors end the loop like end of file, since on Linux a pseudo-terminal reports EIO once
        // the program's side is closed.
        if (n <= 0) break;
        r.out.append(buf, static_cast<size_t>(n));
    }
    // Closed before the wait: a program blocked on a full pipe after a readmax stop would
    // otherwise never end, nor would waitpid.
    close(pipefd[0]);
    int st;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    if (windowsbin()) r.out = fromcrlf(r.out);
    return r;
}
} // namespace

runresult runprogram(const std::string &program, const std::vector<std::string> &args,
                     const std::map<std::string, std::string> &env, const std::string &cwd) {
    runhow how;
    how.env = env;
    how.cwd = cwd;
    return spawn(program, args, how, "");
}

runresult runwith(const std::string &program, const std::vector<std::string> &args,
                  const runhow &how) {
    tempdir t;
    const std::string errfile = t.path() + "/stderr";
    runresult r = spawn(program, args, how, errfile);
    loadfile(errfile.c_str(), r.err);
    if (windowsbin()) r.err = fromcrlf(r.err);
    return r;
}

int wantstatus(const std::string &out) {
    std::vector<std::string> starts = {"kotomaru: ", "LST: ", "DAT: ", "SLS: ", "ERR: "};
    const std::string noindex = "検索インデックスはありません\n";
    for (const std::string &s :
         {noindex, sjisto(noindex, 'e'), sjisto(noindex, 'j'), cp932toutf8(noindex)})
        starts.push_back(s);
    // The step to the next line relies on the break at the end of the loop: without a further line
    // feed, npos + 1 would be 0 and the scan would start over.
    for (size_t at = 0; at < out.size(); at = out.find('\n', at) + 1) {
        for (const std::string &s : starts)
            if (out.compare(at, s.size(), s) == 0) return 2;
        // A JSON line holds its messages in "errors": each is a failure but
        // a DN line, which says that nothing was found.
        if (out[at] == '{') {
            const std::string line = out.substr(at, out.find('\n', at) - at);
            const size_t e = line.find("\"errors\":[");
            // Walks the strings of the array, 10 being the length of the key with its bracket. In
            // ["DN: a","DAT: b"] the first string is passed over and the second gives 2.
            for (size_t m = e == std::string::npos ? e : e + 10;
                 m != std::string::npos && m < line.size() && line[m] == '"';) {
                if (line.compare(m + 1, 4, "DN: ") != 0) return 2;
                size_t q = m + 1;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string.
                while (q < line.size() && line[q] != '"')
                    q += line[q] == '\\' ? 2 : 1;
                m = q + 1 < line.size() && line[q + 1] == ',' ? q + 2 : std::string::npos;
            }
        }
        if (out.find('\n', at) == std::string::npos) break;
    }
    return 0;
}

runresult runkotomaruin(const std::vector<std::string> &args, const std::string &input,
                        const std::map<std::string, std::string> &env) {
    tempdir t;
    runhow how;
    how.env = env;
    how.infile = t.write("stdin", input);
    return spawn(testbin(), args, how, "");
}

std::string runok(const std::vector<std::string> &args) {
    runresult r = runkotomaru(args);
    EXPECT_EQ(r.status, wantstatus(r.out)) << hexof(r.out);
    return r.out;
}

runresult runkotomaru(const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env, const std::string &cwd) {
    return runprogram(testbin(), args, env, cwd);
}

std::vector<std::string> dirnames(const std::string &dir) {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order; sorting lets tests compare against a plain list.
    std::sort(out.begin(), out.end());
    return out;
}

tempdir::tempdir() : tempdir("/tmp") {}

tempdir::tempdir(const std::string &under) {
    std::string tmpl = under + "/kotomaru-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp under " + under);
    path_ = tmpl;
}

tempdir::~tempdir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string tempdir::write(const std::string &rel, const std::string &bytes) const {
    // rel must be relative, as an absolute path would replace path_ in the join.
    std::filesystem::path p = std::filesystem::path(path_) / rel;
    std::filesystem::create_directories(p.parent_path());
    if (savefile(p.c_str(), bytes) != 0) throw std::runtime_error("cannot write " + p.string());
    return p.string();
}

fifofile::fifofile(std::string path) : path_(std::move(path)) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    if (mkfifo(path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo " + path_);
    watchdog_ = std::thread([this] {
        // <chrono> cannot be compiled for Shift-JIS literals: steps of 20 ms.
        for (int step = 0; !done_; step++) {
            ::usleep(20000);
            // 150 steps of 20 ms leave a reader about 3 seconds to show it does not wait; after
            // that the open is tried at each step until done_ is set.
            if (step < 150) continue;
            // Succeeds only while someone has the FIFO open for reading.
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });
}

fifofile::~fifofile() {
    done_ = true;
    // Joined before the FIFO is removed and the members go, since the thread uses both path_ and
    // done_; this takes about one 20 ms step.
    watchdog_.join();
    ::unlink(path_.c_str());
}

void resetall() {
    closeall();
    consolereset();
    std::fflush(stdout);
    settingsreset();
    // The host's byte order, as the program's start-up finds it.
    testbyteorder();
    outputreset();
    msgbuf.clear();
    statusreset();
    intrpending = 0;
    intrsignal = 0;
}
