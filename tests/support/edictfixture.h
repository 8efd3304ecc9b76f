// A small dictionary compiled by kotomaru-mkdict from an EDICT excerpt
// written here, so that its entries carry EDICT's part-of-speech marks as
// the EDICT-built dictionary does: a verb of every class and ending, the
// irregular and honorific verbs, adjectives, nouns that end as a verb
// would, katakana words and the words of a few sentences. With the
// spelling index, for written forms.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/testutil.h"

class edictdict {
  public:
    // Compiles the excerpt (the test fails at once when the compiler fails).
    edictdict();
    const std::string &dir() const { return dir_; }
    // kotomaru -d<dir> args..., expecting the status its output calls for
    // (runok); standard output.
    std::string run(std::vector<std::string> args) const;
    // The lines of run(args) with each headword line's padding and position
    // taken off, joined by " | ": the note lines and the headwords.
    std::string heads(std::vector<std::string> args) const;

  private:
    tempdir t_;
    std::string dir_;
};

// The base of a test suite whose tests share one compiled excerpt (d),
// made before the first and gone after the last.
class edictsuite : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { d = std::make_unique<edictdict>(); }
    static void TearDownTestSuite() { d.reset(); }
    static inline std::unique_ptr<edictdict> d;
};
