// Closing every reader.
#include "files/readers.h"

#include "files/dat.h"
#include "files/dhlink.h"
#include "files/dn.h"
#include "files/idx.h"
#include "files/inf.h"
#include "files/lst.h"
#include "files/sls.h"
#include "text/output.h"

// Closes the readers one after another without testing any result; closeall flushes the output
// first and then does the same.
void closereaders() {
    idxclose();
    dnclose();
    slsclose();
    lstclose();
    datclose();
    infclose();
    linkclose();
}

void closeall() {
    kflush();
    closereaders();
}
