// The settings record, the program's identity strings, the shared message
// buffer and the located dictionary file paths: the state every operation reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Output and query kanji codes (settings.kcode).
enum : int16_t { kcodejis = 0, kcodeeuc = 1, kcodesjis = 2, kcodeutf8 = 3 };

struct settingsrec {
    bool bigendian = false;
    int16_t kcode = kcodesjis;
    char kanjiin = 'B';  // final of ESC $ x
    char kanjiout = 'B'; // final of ESC ( x
    bool verbose = false;
    char debug = 0; // report letter, lower case; '0' for -z alone
    int16_t width = 0;
    int16_t datno = 0;
    int16_t idxno = 0;
    int16_t startpage = 0;
    int16_t endpage = 0;
    bool mkrevidx = false;
    int16_t mkrevstep = 0;
    bool idxonly = false;
    bool revidx = false;
    bool listonly = false;
    bool bushuonly = false;
    bool printall = false;
    std::optional<std::string> gaijifile;
    std::optional<std::vector<std::string>> dicpath; // none: no -d given
};

extern settingsrec settings;

extern const char *const progname;
extern const char *const progversion;
extern const char *const progdate;

// Every message with arguments is formatted here before putmsg writes it.
// It grows to fit, so a long path or search term is printed whole.
extern std::string msgbuf;

// Formats into msgbuf and returns it.
const char *msgfmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into msgbuf and writes it with putmsg; returns putmsg's result.
int putmsgf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// A located file path; none when the file was found in no directory.
using path_t = std::optional<std::string>;
inline const char *pathptr(const path_t &p) { return p ? p->c_str() : nullptr; }

extern path_t idxpath, revidxpath, lstpath, revlstpath, datpath, infpath;
extern path_t strokeidxpath, strokelstpath, bushuidxpath, bushulstpath, bushusls1path,
    bushusls2path;

// Back to the start-up state: default settings, no paths, empty msgbuf (for tests).
void settingsreset();

// Ends any JIS shift, flushes standard output and exits with the status.
[[noreturn]] void progexit(int status);
