// The program's entry: settings from KOTOMARU and the command line, then one
// operation, or one per search term (those of the command line, or with the
// term "-" those read from standard input), printed or as JSON Lines.
#include <cstdio>
#include <exception>
#include <string>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/console.h"
#include "base/settings.h"
#include "commands/bushulist.h"
#include "commands/debuginfo.h"
#include "commands/export.h"
#include "commands/listing.h"
#include "commands/revidx.h"
#include "commands/showpos.h"
#include "commands/termfiles.h"
#include "commands/terms.h"
#include "driver/options.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/readers.h"
#include "text/gaiji.h"
#include "text/intr.h"
#include "text/output.h"
#include "json/jsonwriter.h"

namespace {
// -f: the suffix-match index of the whole dictionary, from its fixed files;
// the exit status (1 when a file it reads cannot be opened).
int mkrev() {
    locatebuild();
    const int step = settings.mkrevstep;
    const bool useidx = step != 2, usetext = step == 0 || step == 1;
    closeguard ci, cl, cd;
    if (useidx) {
        if (idxopen(pathptr(idxpath)) != 0) return 1;
        ci.set(idxclose);
    }
    if (usetext) {
        if (lstopen(pathptr(lstpath)) != 0) return 1;
        cl.set(lstclose);
        if (datopen(pathptr(datpath)) != 0) return 1;
        cd.set(datclose);
    }
    buildrevidx(revbuildname, step);
    return 0;
}

// The terms one after the other; with the single term "-" they are the
// lines of standard input (blank ones, empty or of blanks and tabs,
// skipped), each answered and flushed before the next is read, with the
// files kept open between them. A refused term ends the run as on the
// command line.
void runterms(char **terms, int nterms, resultwriter &out) {
    if (!termsetup()) usage();
    if (nterms == 1 && terms[0][0] == '-' && !terms[0][1]) {
        keepfiles(true);
        std::string line;
        for (int r; (r = readline(line)) != 0;) {
            if (r < 0) {
                intrcheck();
                continue;
            }
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            if (searchterm(line.c_str(), out) == termrefused) progexit(1);
            putflush();
        }
        keepfiles(false);
        return;
    }
    for (int t = 0; t < nterms; t++)
        if (searchterm(terms[t], out) == termrefused) progexit(1);
}

// The progress of an export, on one line of standard error that a
// terminal shows rewritten in place.
void exportprogress(const char *what, uint64_t done, uint64_t total) {
    char line[128];
    std::snprintf(line, sizeof line, "\r%s: %s %llu/%llu", progname, what,
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    puterr(line);
    if (done >= total) puterr("\n");
}

[[noreturn]] void run(int argc, char **argv) {
    intrinstall();
    setcleanup(closeall);
    setusage(printusage);
    testbyteorder();
    if (envopts() != 0) usage();
    if (argc < 2) usage();
    int i = 1;
    // A lone "-" is the term that reads the terms from standard input.
    for (; i < argc && argv[i][0] == '-' && argv[i][1]; i++)
        if (parseopt(argv[i]) != 0) usage();
    char **terms = argv + i;
    const int nterms = argc - i;

    if (!settings.dicpath) {
        putmsgf("%s: 辞書検索パスが設定されていません\n", progname);
        progexit(1);
    }
    // JSON is UTF-8 whatever -c says, terms and names included. The debug
    // reports and the suffix build print as they always do.
    const bool json = settings.json && !settings.debug && !settings.mkrevidx;
    jsonwriter jw(jsonstdout, nullptr);
    if (json) {
        settings.kcode = kcodeutf8;
        jw.setusage(printusage);
        jw.attach();
    }
    resultwriter &out = json ? static_cast<resultwriter &>(jw) : printer();
    loadgaiji();
    readgaiji();

    if (settings.debug) {
        debuginfo(static_cast<unsigned char>(settings.debug));
    } else if (settings.exportall) {
        if (nterms > 0) usage();
        exporttext(jw, erristerm() ? exportprogress : nullptr);
    } else if (settings.printall) {
        if (nterms > 0) usage();
        showall(out);
    } else if (settings.idxonly && nterms == 0) {
        keylist(out);
    } else if (settings.listonly && nterms == 0) {
        headlist(out);
    } else if (settings.bushuonly) {
        if (nterms > 0) usage();
        bushulist(out);
    } else if (settings.mkrevidx) {
        if (nterms > 0) usage();
        progexit(mkrev());
    } else if (nterms == 0) {
        usage();
    } else {
        runterms(terms, nterms, out);
    }
    jw.finish();
    progexit(0);
}
} // namespace

int main(int argc, char **argv) {
    // Memory that cannot be had anywhere the operations do not catch it
    // themselves ends the run with the message, never through terminate.
    try {
        run(argc, argv);
    } catch (const std::exception &) {
        putmsgf("%s: メモリーが足りません\n", progname);
        progexit(1);
    }
}
