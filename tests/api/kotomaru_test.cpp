// The embedding interface: a dictionary's facts, searches whose results
// come back as values or through a writer, searchers on threads of their
// own, and the UTF-8 form of internal text.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "api/kotomaru.h"
#include "base/fileio.h"
#include "support/dictfixture.h"
#include "support/testutil.h"
#include "text/gaiji.h"
#include "text/output.h"

namespace {

// Three entries on one page, two of them under the key あい. A search for "ai" must therefore give
// entries 0 and 2 and pass over 1, which is the case the tests below count on.
fixdict smalldict() {
    fixdict d;
    d.pages = {{
        {"あい", {"あい"}, "あい【愛】\nいつくしむこと\n"},
        {"あお", {"あお"}, "あお【青】\n{DA:1}blue\n"},
        {"あい", {"あい"}, "あい【藍】\n"},
    }};
    // The {DA:1} in the second entry leads through this table to ABCD, so the file made on the
    // next line must have that same base name or the link would have nothing to stand for.
    d.tables[1] = {"ABCD"};
    d.media = {"multim/fractal/ABCD.fif"};
    return d;
}

request wordrequest(resultmode mode = resultmode::entries) {
    request rq;
    rq.mode = mode;
    rq.code = kcodesjis;
    return rq;
}

} // namespace

TEST(library, dictionaryfacts) {
    tempdir t;
    writedict(t, smalldict());
    const kotomaru::dictionary d({t.path()});
    EXPECT_TRUE(d.searchable());
    EXPECT_TRUE(d.hasmenu(menumain));
    EXPECT_FALSE(d.hasmenu(menukanji));
    EXPECT_TRUE(d.hasindex(idxwhole));
    EXPECT_FALSE(d.hasindex(1));
    // A negative number must be answered with false, not used to look anything up.
    EXPECT_FALSE(d.hasmenu(-1));
    // A directory that does not exist still gives an object; it just cannot be searched.
    EXPECT_FALSE(kotomaru::dictionary({t.path() + "/nothing"}).searchable());
}

TEST(library, resultsasvalues) {
    tempdir t;
    const fixbuilt b = writedict(t, smalldict());
    const kotomaru::dictionary d({t.path()});
    kotomaru::searcher s(d);

    const kotomaru::results both = s.find("ai", wordrequest());
    ASSERT_EQ(both.items.size(), 2u);
    EXPECT_EQ(both.items[0].head, "あい");
    EXPECT_EQ(both.items[0].text, b.texts[0]);
    EXPECT_EQ(both.items[1].text, b.texts[2]);
    EXPECT_EQ(both.count, 2u);
    EXPECT_TRUE(both.messages.empty());

    const kotomaru::results link = s.find("ao", wordrequest());
    ASSERT_EQ(link.items.size(), 1u);
    ASSERT_EQ(link.items[0].links.size(), 1u);
    // The link comes back as the full path of the located file, not as the ABCD of the table.
    EXPECT_EQ(link.items[0].links[0], t.path() + "/multim/fractal/ABCD.fif");

    const kotomaru::results keys = s.find("a*", wordrequest(resultmode::keys));
    // Keys are counted once each: three entries match, but they have two keys, あい with a count of
    // 2 and あお.
    ASSERT_EQ(keys.items.size(), 2u);
    EXPECT_EQ(keys.items[0].kind, kotomaru::result::what::key);
    EXPECT_EQ(keys.items[0].count, 2);

    const kotomaru::results heads = s.find("ai", wordrequest(resultmode::heads));
    ASSERT_EQ(heads.items.size(), 2u);
    // The second head is the third entry written, hence index 2 among the fixture's positions.
    EXPECT_EQ(heads.items[1].pos.page, b.pos[2].page);
    EXPECT_EQ(heads.items[1].pos.offset, b.pos[2].offset);

    EXPECT_TRUE(s.find("*", wordrequest()).refused);
    EXPECT_FALSE(s.find("*", wordrequest()).messages.empty());
}

// A file missing is a message of the results, not of standard output.
TEST(library, messagesstaywiththeresults) {
    tempdir t;
    fixdict f = smalldict();
    f.writedat = false;
    writedict(t, f);
    // The dictionary here is a temporary that ends with this statement, so the search below needs
    // the searcher to keep what it uses by itself.
    kotomaru::searcher s(kotomaru::dictionary({t.path()}));
    std::string out = capture([&] {
        const kotomaru::results r = s.find("ai", wordrequest());
        // A failed ASSERT leaves just the lambda; the check of the captured output still runs.
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], "kotomaru: DATファイルがありません\n");
    });
    EXPECT_EQ(out, "");
}

// Searchers on threads of their own share nothing but the dictionary.
TEST(library, searchersonthreads) {
    tempdir t;
    writedict(t, smalldict());
    const kotomaru::dictionary d({t.path()});
    const char *terms[] = {"ai", "ao", "a*", "*i", "1.0"};
    std::vector<std::string> want;
    {
        // One searcher working alone gives the expected answers: the number of results followed by
        // the first text, so "ai" gives "2" and the text of entry 0.
        kotomaru::searcher s(d);
        for (const char *term : terms) {
            const kotomaru::results r = s.find(term, wordrequest());
            want.push_back(std::to_string(r.items.size()) +
                           (r.items.empty() ? "" : r.items[0].text));
        }
    }
    // One int per thread, so the threads count without a lock. A vector<bool> would pack
    // neighbours into shared bytes and make these writes race.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> ts;
    for (int n = 0; n < 8; n++)
        ts.emplace_back([&, n] {
            kotomaru::searcher s(d);
            for (int round = 0; round < 50; round++) {
                // Threads start at different terms, so different searches overlap: in round 0
                // thread 1 takes "ao" and thread 6, as 6 % 5 is 1, the same one. Fifty rounds go
                // through the five terms ten times.
                const size_t k = static_cast<size_t>(round + n) % std::size(terms);
                const kotomaru::results r = s.find(terms[k], wordrequest());
                if (std::to_string(r.items.size()) + (r.items.empty() ? "" : r.items[0].text) !=
                    want[k])
                    wrong[static_cast<size_t>(n)]++;
            }
        });
    // The counts may be read once every thread has been joined, not before.
    for (std::thread &th : ts)
        th.join();
    for (int n = 0; n < 8; n++)
        EXPECT_EQ(wrong[static_cast<size_t>(n)], 0) << "thread " << n;
}

TEST(library, utf8) {
    loadgaiji();
    EXPECT_EQ(kotomaru::utf8("あい\nABC"), u8s(u8"あい\nABC"));
    EXPECT_EQ(kotomaru::utf8(h("80")), "[80]");
    // An external character without a substitute, in its code form.
    EXPECT_EQ(kotomaru::utf8(h("F8FE")), "[f8fe]");
    // Set after the checks above, which need the table without this entry; from here F040 is
    // written as "ab".
    ASSERT_EQ(setgaiji("f040 ab"), 0);
    EXPECT_EQ(kotomaru::utf8(h("F040") + "x"), "abx");
    EXPECT_EQ(kotomaru::utf8(h("82")), "") << "a lead byte alone is dropped";
}

// The example of docs/library.md is the program docs/library-example.cpp,
// built beside the tests, and it does what the document says.
TEST(library, documentedexample) {
    std::string doc, code;
    ASSERT_EQ(loadfile(KOTOMARU_SOURCE_DIR "/docs/library.md", doc), 0);
    ASSERT_EQ(loadfile(KOTOMARU_SOURCE_DIR "/docs/library-example.cpp", code), 0);
    const size_t from = doc.find("```cpp\n");
    ASSERT_NE(from, std::string::npos);
    // The 7 is the length of the opening fence with its newline. The search starts past it, and
    // the text compared keeps the newline before the closing fence.
    const size_t to = doc.find("```\n", from + 7);
    ASSERT_NE(to, std::string::npos);
    EXPECT_EQ(doc.substr(from + 7, to - from - 7), code) << "docs/library.md shows another program";

    // The Windows programs are built without it.
    if (windowsbin()) GTEST_SKIP() << "no example among the Windows programs";
    tempdir t;
    writedict(t, smalldict());
    const std::string bin = dirof(testbin()) + "/libraryexample";
    // No entry has the key of "umi": it must add no line to the output and leave the exit status
    // 0.
    const runresult r = runprogram(bin, {t.path(), "ai", "ao", "umi"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, u8s(u8"ai\tあい【愛】\nai\tあい【藍】\nao\tあお【青】\n"));
}
