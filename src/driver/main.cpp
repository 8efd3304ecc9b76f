// The program's entry: settings from KOTOMARU and the command line, then one
// operation, or one per search term.
#include <exception>

#include "base/byteorder.h"
#include "base/catalogue.h"
#include "base/settings.h"
#include "commands/bushulist.h"
#include "commands/debuginfo.h"
#include "commands/kanjisearch.h"
#include "commands/listing.h"
#include "commands/revidx.h"
#include "commands/showpos.h"
#include "commands/wordsearch.h"
#include "driver/options.h"
#include "files/dat.h"
#include "files/idx.h"
#include "files/lst.h"
#include "files/reader.h"
#include "files/readers.h"
#include "text/gaiji.h"
#include "text/intr.h"
#include "text/output.h"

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

bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}

[[noreturn]] void run(int argc, char **argv) {
    outputinit();
    intrinstall();
    setcleanup(closeall);
    setusage(printusage);
    testbyteorder();
    if (envopts() != 0) usage();
    if (argc < 2) usage();
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; i++)
        if (parseopt(argv[i]) != 0) usage();
    char **terms = argv + i;
    const int nterms = argc - i;

    if (!settings.dicpath) {
        putmsgf("%s: 辞書検索パスが設定されていません\n", progname);
        progexit(1);
    }
    loadgaiji();
    readgaiji();

    if (settings.debug) {
        debuginfo(static_cast<unsigned char>(settings.debug));
    } else if (settings.printall) {
        if (nterms > 0) usage();
        showall();
    } else if (settings.idxonly && nterms == 0) {
        keylist();
    } else if (settings.listonly && nterms == 0) {
        headlist();
    } else if (settings.bushuonly) {
        if (nterms > 0) usage();
        bushulist();
    } else if (settings.mkrevidx) {
        if (nterms > 0) usage();
        progexit(mkrev());
    } else if (nterms == 0) {
        usage();
    } else if (settings.datno == menumain) {
        locatewords();
        for (int t = 0; t < nterms; t++)
            isdigitc(terms[t][0]) ? showpos(terms[t]) : wordsearch(terms[t]);
    } else if (settings.datno == menukanji) {
        locatekanji();
        for (int t = 0; t < nterms; t++)
            isdigitc(terms[t][0]) ? showpos(terms[t]) : kanjisearch(terms[t]);
    } else {
        usage();
    }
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
