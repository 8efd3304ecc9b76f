// Helpers shared by the tests: hex byte strings, capture of standard output,
// running the built program, and scratch directories.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iconv.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Bytes from hex digits; blanks are ignored: h("82A0 0a") is "\x82\xa0\n".
std::string h(const std::string &hex);
// A u8"..." literal as plain bytes (ordinary literals are stored as Shift-JIS).
inline std::string u8s(const char8_t *s) {
    return reinterpret_cast<const char *>(s);
}
// Bytes as lower-case hex pairs separated by blanks, for readable failures.
std::string hexof(const std::string &bytes);

// The bytes with the 32-bit little-endian field at `at` set to v (a damaged copy).
std::string patched32(std::string bytes, size_t at, uint32_t v);

// Oracles for the output codes, independent of the writer's arithmetic:
// Shift-JIS text in JIS ('j', shifting with the finals in and out), EUC
// ('e') or Shift-JIS ('s', as it is), by row and cell; and in UTF-8, as
// iconv converts code page 932.
std::string sjisto(const std::string &s, char code, char in = 'B', char out = 'B');
std::string cp932toutf8(const std::string &sjis);
// iconv on the whole of in from the initial state, as one call and the
// flush, into at most cap bytes (0: room for any result); false when any of
// it does not convert or the result exceeds cap.
bool iconvall(iconv_t cd, const std::string &in, std::string &out, size_t cap = 0);
// The shortest UTF-8 form of the value c (surrogates and values beyond
// U+10FFFF included, as a test hands them to a converter).
std::string utf8of(uint32_t c);

// The closing line of a verbose command: "N件の結果が表示されました" and an empty line.
std::string countline(long n);

// A builder's output with the digits of its elapsed-time lines, which vary
// from run to run, as '#'.
std::string masked(std::string out);

// Runs fn with standard output sent to a file; returns what was written.
std::string capture(const std::function<void()> &fn);

// Runs build in a child with its output discarded and the interrupt
// arriving usec microseconds after the start through the program's own
// handler (already pending when usec is 0, so the work stops at its first
// safe point); expects the child to have ended by itself or by the
// interrupt.
void runinterrupted(const std::function<void()> &build, long usec);

// The kotomaru the end-to-end tests run: this build's, or the program that
// KOTOMARU_TESTBIN names (another build's, such as the Windows build started
// under wine); the compiler is the kotomaru-mkdict beside it.
const char *testbin();
// The EDICT-built dictionary (make realdict) that the tests on real data
// read: the directory KOTOMARU_REALDICT names, else the one the test build
// makes (the CTest test realdict, when Debian's EDICT files are there);
// empty when there is none, and the tests skip.
std::string realdictdir();
// Whether that program is a Windows build (KOTOMARU_TESTWINDOWS set): its
// line ends are CR LF, which the runs below turn back into LF, so that its
// output is compared with the same bytes as this host's.
bool windowsbin();
// Whether that program has the full-text index (the Windows and the
// cross builds have no SQLite).
bool fulltextbin();

struct runresult {
    std::string out; // standard output, byte for byte
    int status = -1; // exit status, or -1 when the program did not exit normally
    int signal = 0;  // the signal that ended it, when one did
    std::string err; // standard error (runwith only; otherwise it is the test's)
};

// Runs the built kotomaru with args (argv[1..]) and a clean environment
// (LC_ALL=C, PATH, plus env; KOTOMARU only when env has it), in directory cwd
// (empty: the current one), without a shell.
runresult runkotomaru(const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env = {},
                      const std::string &cwd = "");
// The status a run that reached its end must have, by what it printed: 2
// when the output holds a failure message (a line that begins with the
// program's name, a not-found line of LST, DAT or SLS, an ERR line of the
// suffix build, or the listings' line that there is no search index, in any
// output code), else 0 (a DN line says that nothing was found). The rule
// stated apart from the program, so that every command test checks it.
int wantstatus(const std::string &out);
// runkotomaru, expecting the status its output calls for (wantstatus; a
// failure names the output); the output.
std::string runok(const std::vector<std::string> &args);
// runkotomaru with standard input read from the bytes of input.
runresult runkotomaruin(const std::vector<std::string> &args, const std::string &input,
                        const std::map<std::string, std::string> &env = {});
// The same for any program path.
runresult runprogram(const std::string &program, const std::vector<std::string> &args,
                     const std::map<std::string, std::string> &env = {},
                     const std::string &cwd = "");

// How runwith runs a program, beyond runprogram's environment and directory.
struct runhow {
    std::map<std::string, std::string> env;
    std::string cwd;
    std::string outfile; // standard output to this file (/dev/full...) in place of the pipe
    // Standard output a terminal (a pseudo-terminal in raw mode, whose other
    // end the test reads) in place of the pipe.
    bool terminal = false;
    std::string infile = "/dev/null"; // standard input from this file
    int signal = 0; // sent to the program once `after` bytes of its output are read
    // The test stops reading and closes the pipe once it has this much (a
    // reader that goes away); 0: it reads to the end.
    size_t readmax = 0;
    size_t after = 1;
};
// runprogram as told by how, with standard error captured in err.
runresult runwith(const std::string &program, const std::vector<std::string> &args,
                  const runhow &how);

// A fresh directory under the system's temporary directory (or under the
// directory given), removed with everything in it when the object goes.
class tempdir {
  public:
    tempdir();
    explicit tempdir(const std::string &under);
    ~tempdir();
    tempdir(const tempdir &) = delete;
    tempdir &operator=(const tempdir &) = delete;
    const std::string &path() const { return path_; }
    // Writes bytes to path()/rel, creating the directories on the way.
    std::string write(const std::string &rel, const std::string &bytes) const;

  private:
    std::string path_;
};

// The names in dir (not recursive), sorted: what a run left behind.
std::vector<std::string> dirnames(const std::string &dir);

// A FIFO made at path for a test of what does not wait on one. Should a
// reader still wait to open it after a few seconds, a watchdog opens its
// writing end (and closes it again, so the reader meets the end of the
// file): a reader that blocks makes the test fail instead of hanging it.
class fifofile {
  public:
    explicit fifofile(std::string path);
    ~fifofile();
    fifofile(const fifofile &) = delete;
    fifofile &operator=(const fifofile &) = delete;
    const std::string &path() const { return path_; }

  private:
    std::string path_;
    std::atomic<bool> done_{false};
    std::thread watchdog_;
};

// Every module back to its start-up state: the readers closed, default
// settings with the host's byte order, no located paths, the output writer
// and its substitutes reset. The test listener runs it around every test.
void resetall();
