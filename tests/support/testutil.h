// Helpers shared by the tests: hex byte strings, capture of standard output,
// running the built program, and scratch directories.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// Bytes from hex digits; blanks are ignored: h("82A0 0a") is "\x82\xa0\n".
std::string h(const std::string &hex);
// A u8"..." literal as plain bytes (ordinary literals are stored as Shift-JIS).
inline std::string u8s(const char8_t *s) { return reinterpret_cast<const char *>(s); }
// Bytes as lower-case hex pairs separated by blanks, for readable failures.
std::string hexof(const std::string &bytes);

// Runs fn with standard output sent to a file; returns what was written.
std::string capture(const std::function<void()> &fn);

struct runresult {
    std::string out; // standard output, byte for byte
    int status = -1; // exit status, or -1 when the program did not exit normally
};

// Runs the built kotomaru with args (argv[1..]) and a clean environment
// (LC_ALL=C, PATH, plus env; KOTOMARU only when env has it), in directory cwd
// (empty: the current one), without a shell.
runresult runkotomaru(const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &env = {},
                      const std::string &cwd = "");
// The same for any program path.
runresult runprogram(const std::string &program, const std::vector<std::string> &args,
                     const std::map<std::string, std::string> &env = {},
                     const std::string &cwd = "");

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class tempdir {
  public:
    tempdir();
    ~tempdir();
    tempdir(const tempdir &) = delete;
    tempdir &operator=(const tempdir &) = delete;
    const std::string &path() const { return path_; }
    // Writes bytes to path()/rel, creating the directories on the way.
    std::string write(const std::string &rel, const std::string &bytes) const;

  private:
    std::string path_;
};

// Resets every module's state (settings, output writer, substitutes).
void resetall();
