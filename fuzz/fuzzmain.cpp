// libFuzzer entry of one fuzz target; FUZZNAME (set by the build) picks the
// harness. Standard output goes to /dev/null once, before the first input.
#include <cstdio>
#include <cstdlib>

#include "harness.h"
#include "text/gaiji.h"

static fuzzfn harness;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const fuzztarget *t = fuzzfind(FUZZNAME);
    if (!t) {
        std::fprintf(stderr, "fuzz: no harness %s\n", FUZZNAME);
        std::abort();
    }
    harness = t->run;
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::perror("/dev/null");
        std::abort();
    }
    // The substitutes every run starts with, as the program has them.
    loadgaiji();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    harness(data, size);
    return 0;
}
