// A program of the fault sweep: the export fixture (support/exportfixture.h)
// written in one format by the export writers, built with the system
// interface that fails the call it is told to (base/sysfaults.h):
//   kotomaru-exportrun-faults FORMAT OUTPUT MEDIADIR
// MEDIADIR holds the fixture's multimedia files (exportfixture::writemedia).
// A failure is said on standard error, with status 2.
#include <cstdio>

#include "files/exportformats.h"
#include "support/exportfixture.h"
#include "text/intr.h"

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kotomaru-exportrun-faults FORMAT OUTPUT MEDIADIR\n");
        return 2;
    }
    intrinstall();
    const exportformat *f = findexportformat(argv[1]);
    if (!f) {
        std::fprintf(stderr, "exportrun: no format %s\n", argv[1]);
        return 2;
    }
    const exportfixture fix(argv[3]);
    auto w = f->make();
    if (!writefixture(*w, argv[2], fix)) {
        std::fprintf(stderr, "exportrun: %s: %s\n", w->failure().path.c_str(),
                     w->failure().why.c_str());
        return 2;
    }
    return 0;
}
