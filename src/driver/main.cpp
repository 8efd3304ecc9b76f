// The program's entry: settings from KOTOMARU and the command line, then one
// operation, or one per search term.
#include <cstring>

#include "data/dat.h"
#include "data/debuginfo.h"
#include "data/lst.h"
#include "data/showpos.h"
#include "driver/catalogue.h"
#include "driver/intr.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "index/idx.h"
#include "index/listing.h"
#include "index/revidx.h"
#include "index/wordsearch.h"
#include "kanji/bushulist.h"
#include "kanji/kanjisearch.h"
#include "text/byteorder.h"
#include "text/gaiji.h"

namespace {
// -f: the suffix-match index of the whole dictionary, from its fixed files.
[[noreturn]] void mkrev() {
    idxpath = findfile("index", "db100000.idx");
    lstpath = findfile("list", "d100000.lst");
    datpath = findfile("data", "dh01.dat");
    const int step = settings.mkrevstep;
    const bool useidx = step != 2, usetext = step == 0 || step == 1;
    if (useidx && idxopen(pathptr(idxpath)) != 0) progexit(1);
    if (usetext && (lstopen(pathptr(lstpath)) != 0 || datopen(pathptr(datpath)) != 0)) {
        idxclose();
        lstclose();
        progexit(1);
    }
    buildrevidx("db110000.idx", step);
    if (useidx) idxclose();
    if (usetext) {
        lstclose();
        datclose();
    }
    progexit(0);
}

bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

int main(int argc, char **argv) {
    intrinstall();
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
        mkrev();
    } else if (nterms == 0) {
        usage();
    } else if (settings.datno == 0) {
        locatewords();
        for (int t = 0; t < nterms; t++)
            isdigitc(terms[t][0]) ? showpos(terms[t]) : wordsearch(terms[t]);
    } else if (settings.datno == 1) {
        locatekanji();
        for (int t = 0; t < nterms; t++)
            isdigitc(terms[t][0]) ? showpos(terms[t]) : kanjisearch(terms[t]);
    } else {
        usage();
    }
    progexit(0);
}
