// The settings record and the program's identity strings: the state every
// operation reads.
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
    bool json = false;        // --json: results as JSON Lines
    bool exportall = false;   // --export: the whole text as JSON Lines
    bool mkspell = false;     // --build-spelling: the spelling index
    bool commonfirst = false; // --common-first: common words first for a key
    bool mkfulltext = false;  // --build-fulltext: the full-text index
    bool fulltext = false;    // --text: the terms are full-text queries
    bool deinflect = false;   // --deinflect: base forms and spellings of the terms too
    bool scan = false;        // --scan: each term a text, read word by word
    // --export=FORMAT and --output=PATH: the whole text in another
    // program's format (files/exportformats.h names them), written to PATH.
    std::optional<std::string> exportformat, exportpath;
    std::optional<std::string> gaijifile;
    std::optional<std::vector<std::string>> dicpath; // none: no -d given
};

extern settingsrec settings;

extern const char *const progname;
extern const char *const progversion;
extern const char *const progdate;

// Back to the start-up state: default settings (for tests).
void settingsreset();
