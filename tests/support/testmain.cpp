// The main of every test program: GoogleTest with a listener that puts every
// module back to its start-up state before and after each test, so that no
// test has to remember to and none leaks state into the next.
#include <gtest/gtest.h>

#include "base/fileio.h"
#include "driver/options.h"
#include "files/readers.h"
#include "support/testutil.h"
#include "text/fail.h"
#include "text/intr.h"
#include "text/output.h"

namespace {
class resetlistener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { resetall(); }
    void OnTestEnd(const testing::TestInfo &) override { resetall(); }
};
} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // What usage() prints, what an interrupt undoes and what a failed read
    // says, as the program has them.
    setusage(printusage);
    setcleanup(closeall);
    setreadfail(putreadfail);
    testing::UnitTest::GetInstance()->listeners().Append(new resetlistener);
    return RUN_ALL_TESTS();
}
