// The program's JSON Lines as the tests read them: every line parsed by a
// real JSON parser, and the printed (-cu) form that result objects stand
// for, so that JSON and print can be compared entry by entry.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::json;

// Each line of out parsed (a line that is no JSON, or not valid UTF-8,
// fails the test and is left out).
std::vector<json> jsonlines(const std::string &out);
// Entries, keys and radical lines as the printed form shows them: an
// entry's text, a line end, a line per link and an empty line after them;
// "key (count)" lines; "label\t.number" lines.
std::string printedentries(const json &results);
std::string printedkeys(const json &results);
std::string printedradicals(const json &results);
// Headword lines as (headword, position) pairs: from JSON, the position in
// its printed form ("-m2 p.0" for a kanji entry); from the printed form,
// every line with a tab but the column headings, the headword column
// without its padding.
using headpairs = std::vector<std::pair<std::string, std::string>>;
headpairs jsonheads(const json &results);
headpairs printedheads(const std::string &printed);
// The printed output without the lines of these messages (each once, in
// order) and the messages as the print shows them.
std::string withouterrors(std::string printed, const json &errors);
