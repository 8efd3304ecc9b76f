// Signals that end the run: the handler only notes them; the next output
// call ends the JIS shift, closes the readers and ends the program with 128
// plus the signal's number. SIGXFSZ is ignored.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "base/fileio.h"
#include "base/settings.h"
#include "support/testutil.h"
#include "text/intr.h"
#include "text/output.h"

TEST(intr, cleanupatnextoutput) {
    struct row {
        int sig;
        int status;
    } rows[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 141}};
    for (const row &r : rows) {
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
                std::raise(r.sig);
                kputc('x'); // never written: the cleanup runs first
                kputc(0);
                std::_Exit(8);
            },
            testing::ExitedWithCode(r.status), "")
            << r.sig;
        std::string got;
        ASSERT_EQ(loadfile(out.c_str(), got), 0);
        EXPECT_EQ(hexof(got), hexof(h("1B2442 2422 1B2842"))) << r.sig;
    }
}

TEST(intr, ignoredsignals) {
    // A write past the file-size limit must fail, not end the program; and
    // a hangup or interrupt that the run was started to ignore (nohup, a
    // background job) stays ignored.
    for (int sig : {SIGXFSZ, SIGHUP, SIGINT}) {
        EXPECT_EXIT(
            {
                std::signal(sig, SIG_IGN);
                intrinstall();
                std::raise(sig);
                std::_Exit(intrpending ? 8 : 7);
            },
            testing::ExitedWithCode(7), "")
            << sig;
    }
}
