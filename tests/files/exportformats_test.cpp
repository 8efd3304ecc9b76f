// Every export format through the table of formats, on the ways an export
// ends early: a full disk, an interrupt at any record or during the
// completion, a multimedia file with an unsafe name or that cannot be read,
// an output nobody commits. Each must leave the output as it was (an older
// export stays, or nothing is there) and no temporary behind; a complete
// export replaces an older one only when it is complete.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "base/fileio.h"
#include "base/wfile.h"
#include "files/exportformats.h"
#include "support/exportfixture.h"
#include "support/testutil.h"
#include "text/intr.h"

namespace fs = std::filesystem;

namespace {

// What is under a path, recursively: each file by its relative path with
// its bytes, each directory with a slash.
std::vector<std::string> listing(const std::string &path) {
    std::vector<std::string> out;
    if (!fs::exists(path)) return out;
    if (!fs::is_directory(path)) {
        std::string b;
        loadfile(path.c_str(), b);
        return {b};
    }
    for (const auto &e : fs::recursive_directory_iterator(path)) {
        std::string rel = fs::relative(e.path(), path).string();
        if (e.is_directory()) {
            out.push_back(rel + "/");
        } else {
            std::string b;
            loadfile(e.path().c_str(), b);
            out.push_back(rel + "=" + b);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// An older export where the new one goes: a directory or a file.
void putold(const exportformat &f, const tempdir &t) {
    if (f.directory)
        t.write("out/old.txt", "an older export");
    else
        t.write("out", "an older export");
}

std::vector<std::string> old(const exportformat &f) {
    return f.directory ? std::vector<std::string>{"old.txt=an older export"}
                       : std::vector<std::string>{"an older export"};
}

TEST(exportformats, table) {
    std::vector<std::string> names;
    for (const exportformat &f : exportformats())
        names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"yomitan", "stardict", "dictd"}));
    ASSERT_NE(findexportformat("stardict"), nullptr);
    EXPECT_TRUE(findexportformat("stardict")->directory);
    EXPECT_FALSE(findexportformat("yomitan")->directory);
    EXPECT_EQ(findexportformat("epwing"), nullptr);
    EXPECT_EQ(findexportformat(""), nullptr);
}

// The older export stays until the new one is complete, then it is gone
// whole; the same export twice makes the same bytes.
TEST(exportformats, replacesonlywhencomplete) {
    const exportfixture fix;
    for (const exportformat &f : exportformats()) {
        SCOPED_TRACE(f.name);
        tempdir t, u;
        putold(f, t);
        const std::string out = t.path() + "/out";
        auto w = f.make();
        ASSERT_TRUE(w->begin(out, fix.info));
        for (const exportentry &e : fix.entries)
            ASSERT_TRUE(w->entry(e));
        for (const exportkanji &k : fix.kanji)
            ASSERT_TRUE(w->kanji(k));
        EXPECT_EQ(listing(out), old(f));
        ASSERT_TRUE(w->commit()) << w->failure().why;
        EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
        const std::vector<std::string> now = listing(out);
        EXPECT_NE(now, old(f));
        EXPECT_EQ(std::count(now.begin(), now.end(), "old.txt=an older export"), 0);
        auto again = f.make();
        ASSERT_TRUE(writefixture(*again, u.path() + "/out", fix));
        EXPECT_EQ(listing(u.path() + "/out"), listing(out)) << "not the same bytes";
        // A writer that takes no more calls after it is done.
        EXPECT_FALSE(w->entry(fix.entries[0]));
        EXPECT_FALSE(w->begin(out, fix.info));
    }
}

// Failures that the writer meets itself.
TEST(exportformats, failures) {
    struct row {
        const char *name;
        std::function<void(exportfixture &)> spoil;
        exporterror kind;
        std::string path; // the failure's path; empty: any
    };
    std::vector<row> rows = {
        {"a multimedia name that climbs",
         [](exportfixture &x) {
             x.entries[1].media.push_back({x.mediadir + "/..", linkfig});
         },
         exporterror::unsafename, ""},
        {"a multimedia name with a blank",
         [](exportfixture &x) {
             x.entries[3].media.push_back({x.own->write("multim/movie/a b.mov", "m"), linkmovie});
         },
         exporterror::unsafename, ""},
        {"a multimedia file that is not there",
         [](exportfixture &x) {
             x.entries[2].media.push_back({x.mediadir + "/NONE.png", linkfig});
         },
         exporterror::system, ""},
    };
    for (const exportformat &f : exportformats())
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(f.name) + ": " + r.name);
            exportfixture fix;
            r.spoil(fix);
            tempdir t;
            putold(f, t);
            auto w = f.make();
            const bool done = writefixture(*w, t.path() + "/out", fix);
            if (std::string(f.name) == "dictd") {
                // dictd holds no multimedia files: it never looks at them.
                EXPECT_TRUE(done);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"}) << "at once";
            EXPECT_EQ(listing(t.path() + "/out"), old(f));
            EXPECT_EQ(w->failure().kind, r.kind) << w->failure().path << ": " << w->failure().why;
            EXPECT_FALSE(w->commit()) << "a failure is kept";
        }
    // An output in a directory that is not there.
    for (const exportformat &f : exportformats()) {
        tempdir t;
        const exportfixture fix;
        auto w = f.make();
        EXPECT_FALSE(writefixture(*w, t.path() + "/nodir/out", fix)) << f.name;
        EXPECT_EQ(w->failure().kind, exporterror::system) << f.name;
        EXPECT_EQ(w->failure().path, t.path() + "/nodir/out") << f.name;
        EXPECT_TRUE(dirnames(t.path()).empty()) << f.name;
    }
}

// A writer given up before its commit leaves nothing.
TEST(exportformats, abandoned) {
    const exportfixture fix;
    for (const exportformat &f : exportformats()) {
        tempdir t;
        {
            auto w = f.make();
            ASSERT_TRUE(w->begin(t.path() + "/out", fix.info));
            ASSERT_TRUE(w->entry(fix.entries[1]));
            EXPECT_FALSE(dirnames(t.path()).empty());
        }
        EXPECT_TRUE(dirnames(t.path()).empty()) << f.name;
    }
}

// The size of the largest file of a complete export (with its name, which
// does no harm): a limit below it fails the export.
uint64_t largest(const exportformat &f, const exportfixture &fix) {
    tempdir t;
    auto w = f.make();
    EXPECT_TRUE(writefixture(*w, t.path() + "/out", fix));
    uint64_t most = 0;
    for (const std::string &l : listing(t.path() + "/out"))
        most = std::max<uint64_t>(most, l.size());
    return most;
}

// A full disk: the files may grow to a part of the largest one only (a
// child's own limit), so that each export fails at a different write.
TEST(exportformats, fulldisk) {
    const exportfixture fix;
    for (const exportformat &f : exportformats())
        for (uint64_t limit :
             {uint64_t(0), largest(f, fix) / 8, largest(f, fix) / 2, largest(f, fix) - 40}) {
            SCOPED_TRACE(std::string(f.name) + ", " + std::to_string(limit) + " bytes");
            tempdir t;
            putold(f, t);
            EXPECT_EXIT(
                {
                    ignorefsize();
                    struct rlimit lim {};
                    lim.rlim_cur = lim.rlim_max = rlim_t(limit);
                    setrlimit(RLIMIT_FSIZE, &lim);
                    auto w = f.make();
                    const std::string out = t.path() + "/out";
                    const bool done = writefixture(*w, out, fix);
                    const exportfail &e = w->failure();
                    // Said of the output's own name, never of a temporary.
                    const bool named =
                        e.path == out || e.path.compare(0, out.size() + 1, out + "/") == 0;
                    std::exit(done                            ? 3
                              : e.kind != exporterror::system ? 4
                              : e.why.empty()                 ? 5
                              : !named                        ? 6
                                                              : 0);
                },
                testing::ExitedWithCode(0), "");
            EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
            EXPECT_EQ(listing(t.path() + "/out"), old(f));
        }
}

// An interrupt noted before record k (k past the last: before the commit)
// ends the run at the writer's next safe point: the older export stays and
// nothing else is left; the kanji and the completion have safe points too.
TEST(exportformats, interrupt) {
    const exportfixture fix;
    for (const exportformat &f : exportformats()) {
        const size_t records = fix.entries.size() + fix.kanji.size();
        for (size_t k = 0; k <= records; k++) {
            SCOPED_TRACE(std::string(f.name) + ", before record " + std::to_string(k));
            tempdir t;
            putold(f, t);
            EXPECT_EXIT(
                {
                    auto w = f.make();
                    if (!w->begin(t.path() + "/out", fix.info)) std::exit(3);
                    for (size_t i = 0; i < records; i++) {
                        if (i == k) intrpending = 1;
                        const bool ok = i < fix.entries.size()
                                            ? w->entry(fix.entries[i])
                                            : w->kanji(fix.kanji[i - fix.entries.size()]);
                        if (!ok) std::exit(4);
                    }
                    if (k == records) intrpending = 1;
                    w->commit();
                    std::exit(0);
                },
                testing::ExitedWithCode(128 + SIGINT), "");
            EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
            EXPECT_EQ(listing(t.path() + "/out"), old(f));
        }
    }
}

} // namespace
