// Helpers of the compiler's tests: running the built kotomaru-mkdict (with
// its messages) and kotomaru on what it wrote, and reading a whole
// directory tree for byte-for-byte comparisons.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/fileio.h"
#include "support/testutil.h"

// The compiler is built beside kotomaru.
inline std::string mkdictbin() {
    return (std::filesystem::path(testbin()).parent_path() / "kotomaru-mkdict").string();
}

// Runs the compiler with args; out holds its standard error and output.
inline runresult mkdict(const std::vector<std::string> &args) {
    std::vector<std::string> a{"-c", "exec \"$0\" \"$@\" 2>&1", mkdictbin()};
    a.insert(a.end(), args.begin(), args.end());
    return runprogram("/bin/sh", a);
}

// Writes a UTF-8 source to t/name and compiles it into t/dict (replacing
// it) with the extra options; returns the compiler's result.
inline runresult compile(const tempdir &t, const std::string &source,
                         const std::vector<std::string> &opts = {},
                         const std::string &name = "src.txt") {
    std::string src = t.write(name, source);
    std::vector<std::string> a{"-q", "--force", "-o", t.path() + "/dict"};
    a.insert(a.end(), opts.begin(), opts.end());
    a.push_back(src);
    return mkdict(a);
}

// kotomaru -d<dir> args..., standard output only.
inline std::string search(const std::string &dir, std::vector<std::string> args) {
    args.insert(args.begin(), "-d" + dir);
    return runkotomaru(args).out;
}

// Every file below dir by relative path, with its bytes.
inline std::map<std::string, std::string> readtree(const std::string &dir) {
    std::map<std::string, std::string> out;
    if (!std::filesystem::is_directory(dir)) return out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string bytes;
        loadfile(e.path().c_str(), bytes);
        out[std::filesystem::relative(e.path(), dir).string()] = bytes;
    }
    return out;
}

// Fails at once, saying why, when the compiler was not built (`make test`
// builds it with the rest of the tree).
#define REQUIRE_MKDICT()                                                                           \
    do {                                                                                           \
        ASSERT_TRUE(std::filesystem::exists(mkdictbin()))                                          \
            << mkdictbin() << " is not built (cmake --build <dir> --target kotomaru-mkdict)";      \
    } while (0)
