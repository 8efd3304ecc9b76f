// Parsing and re-printing the program's JSON Lines for the tests.
#include "support/jsonutil.h"

#include <gtest/gtest.h>

#include "support/testutil.h"

// Uses EXPECT and ADD_FAILURE, which let the function go on, so one bad line does not hide the
// lines after it. An empty line counts as a line that is not JSON; empty output gives an empty
// vector.
std::vector<json> jsonlines(const std::string &out) {
    std::vector<json> v;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        EXPECT_NE(nl, std::string::npos) << "a line without its line end";
        if (nl == std::string::npos) nl = out.size();
        const std::string line = out.substr(at, nl - at);
        // Moved on before parsing, so a line that throws is not read again. Without a final line
        // end, at passes out.size() and the loop ends.
        at = nl + 1;
        try {
            v.push_back(json::parse(line));
        } catch (const json::exception &e) {
            ADD_FAILURE() << "not JSON: " << e.what() << "\n" << line;
        }
    }
    return v;
}

// Fields are read with at(), so a missing one throws instead of comparing as empty text.
std::string printedentries(const json &results) {
    std::string s;
    for (const json &r : results) {
        s += r.at("text").get<std::string>() + "\n";
        for (const json &l : r.at("links"))
            s += l.at("label").get<std::string>() + ": " + l.at("file").get<std::string>() + "\n";
        if (!r.at("links").empty()) s += "\n";
    }
    return s;
}

std::string printedkeys(const json &results) {
    std::string s;
    for (const json &r : results)
        s += r.at("key").get<std::string>() + " (" + std::to_string(r.at("count").get<long>()) +
             ")\n";
    return s;
}

std::string printedradicals(const json &results) {
    std::string s;
    for (const json &r : results)
        s += r.at("label").get<std::string>() + "\t." + std::to_string(r.at("number").get<long>()) +
             "\n";
    return s;
}

headpairs jsonheads(const json &results) {
    headpairs v;
    for (const json &r : results) {
        std::string pos = r.at("position").get<std::string>();
        // Menu "2" and position "5.0" give "-m2 5.0".
        if (r.contains("menu")) pos = "-m" + r.at("menu").get<std::string>() + " " + pos;
        v.emplace_back(r.at("headword").get<std::string>(), pos);
    }
    return v;
}

headpairs printedheads(const std::string &printed) {
    // The column headings are no headword lines.
    const std::string columns = u8s(u8"ページ位置");
    headpairs v;
    size_t at = 0;
    while (at < printed.size()) {
        size_t nl = printed.find('\n', at);
        if (nl == std::string::npos) nl = printed.size();
        const std::string line = printed.substr(at, nl - at);
        at = nl + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string head = line.substr(0, tab);
        while (!head.empty() && head.back() == ' ')
            head.pop_back();
        // Only the first tab splits the line, and a heading line is recognised by everything after
        // that tab being exactly the column title.
        if (line.substr(tab + 1) != columns) v.emplace_back(head, line.substr(tab + 1));
    }
    return v;
}

// Each search starts where the last message was removed, so messages out of order fail the test.
// From "A\nx\nB\n" the errors A and B leave "x\n"; a message listed twice must be printed twice.
std::string withouterrors(std::string printed, const json &errors) {
    size_t from = 0;
    for (const json &e : errors) {
        const std::string line = e.get<std::string>() + "\n";
        const size_t at = printed.find(line, from);
        EXPECT_NE(at, std::string::npos) << "not printed: " << line;
        // from stays unchanged, so the messages after a missing one are still looked for and
        // removed.
        if (at == std::string::npos) continue;
        printed.erase(at, line.size());
        from = at;
    }
    return printed;
}
