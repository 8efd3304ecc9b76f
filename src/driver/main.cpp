// The program's entry: settings from KOTOMARU and the command line, then one
// operation, or one per search term.
#include "driver/intr.h"
#include "driver/options.h"
#include "driver/settings.h"
#include "text/byteorder.h"

int main(int argc, char **argv) {
    intrinstall();
    testbyteorder();
    (void)argv;
    if (argc < 2) usage();
    progexit(0);
}
