// The interrupt: the handler only notes it; the next output call ends the
// JIS shift, closes the readers and ends the program with status 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "base/fileio.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "text/intr.h"
#include "text/output.h"

TEST(intr, cleanupatnextoutput) {
    tempdir t;
    std::string out = t.path() + "/out";
    resetall();
    settings.kcode = kcodejis;
    EXPECT_EXIT(
        {
            if (!std::freopen(out.c_str(), "w", stdout)) std::_Exit(9);
            intrinstall();
            kputc(0x82);
            kputc(0xA0); // now shifted into the kanji set
            std::raise(SIGINT);
            kputc('x'); // never written: the cleanup runs first
            kputc(0);
            std::_Exit(8);
        },
        testing::ExitedWithCode(0), "");
    std::string got;
    ASSERT_EQ(loadfile(out.c_str(), got), 0);
    EXPECT_EQ(hexof(got), hexof(h("1B2442 2422 1B2842")));
}
