// EDICT importer: one entry per line "WORD [READING] /gloss/gloss/.../",
// glosses grouped into numbered senses, field tags filed under the subject
// indexes, katakana and Latin-letter words under their own indexes, and
// four-character idioms under the idiom indexes by reading and character.
#include <algorithm>
#include <cstring>
#include <set>

#include "commands/revsort.h"
#include "commands/wordsearch.h"

#include "import.h"
#include "importcommon.h"
#include "sjis.h"

namespace {

// EDICT field tags and the subject index each one files a word under.
struct tagrow {
    const char *tag, *row;
};
// Several tags may share a row. A word tagged both Buddh and Shinto gets "2.4" twice in its rows,
// and the layout files it once because it gathers the rows in a set.
constexpr tagrow tagrows[] = {
    {"poet", "2.0"},    {"hist", "2.1"},    {"phil", "2.3"},    {"Buddh", "2.4"},
    {"Shinto", "2.4"},  {"Christn", "2.4"}, {"law", "2.5"},     {"econ", "2.5"},
    {"finc", "2.5"},    {"bus", "2.5"},     {"mil", "2.5"},     {"music", "2.6"},
    {"art", "2.7"},     {"film", "2.8"},    {"physics", "2.9"}, {"chem", "2.9"},
    {"math", "2.9"},    {"engr", "2.9"},    {"comp", "2.9"},    {"biol", "2.10"},
    {"bot", "2.10"},    {"zool", "2.10"},   {"geol", "2.11"},   {"astron", "2.11"},
    {"med", "2.12"},    {"anat", "2.12"},   {"geogr", "2.13"},  {"food", "2.14"},
    {"sports", "2.14"}, {"baseb", "2.14"},  {"sumo", "2.14"},   {"mahj", "2.14"},
    {"shogi", "2.14"},  {"golf", "2.14"},   {"proverb", "5.0"}, {"yoji", "6.0"},
};

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        a++;
    while (b > a && s[b - 1] == ' ')
        b--;
    return std::string(s.substr(a, b - a));
}

// The tags in the parenthesised groups that open a gloss: "(n,vs) (comp) x".
std::vector<std::string> leadtags(std::string_view g) {
    // Stops at the first character that is neither "(" nor a space after a group, so parentheses
    // later in the gloss are not read. A group's text that is no field tag is returned too and
    // simply matches no row.
    std::vector<std::string> tags;
    size_t i = 0;
    while (i < g.size() && g[i] == '(') {
        size_t close = g.find(')', i);
        // An unclosed group ends the scan; the tags of the groups before it are kept.
        if (close == std::string::npos) break;
        std::string_view in = g.substr(i + 1, close - i - 1);
        size_t s = 0;
        // "n,vs" gives "n" (s 0, comma 1), then "vs" (s 2, comma set to 4), then s is 5 and the
        // loop ends. Empty pieces are dropped, so "()" gives no tag.
        while (s <= in.size()) {
            size_t comma = in.find(',', s);
            if (comma == std::string::npos) comma = in.size();
            if (comma > s) tags.emplace_back(in.substr(s, comma - s));
            s = comma + 1;
        }
        i = close + 1;
        while (i < g.size() && g[i] == ' ')
            i++;
    }
    return tags;
}

// The test for empty is needed because all_of holds for an empty range.
bool isnumber(const std::string &s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The entries in the order of their keys (readings, or the headword where
// there is none) as they come out of the import's sort: each record is the
// key, a NUL (below every byte of a key), the line's place (4 bytes, most
// significant first: equal keys keep the file's order) and the packed entry.
class tomain final : public recsink {
  public:
    tomain(const std::string &path, dictionary &d) : path_(path), d_(d) {}
    // Unpacks one sorted record and hands its entry to the dictionary. Returning false stops the
    // drain, either for a malformed record or for an interrupt; importedict tells the two apart by
    // asking interrupted() again.
    bool put(const unsigned char *p, size_t n) override {
        const auto *end = static_cast<const unsigned char *>(std::memchr(p, 0, n));
        // The 5 bytes are the NUL and the 4 of the line's place: after a key of 6 bytes the packed
        // entry starts at byte 11.
        if (!end || size_t(end - p) + 5 > n) return false;
        mainentry e;
        const size_t skip = size_t(end - p) + 5;
        if (!unpackentry(std::string_view(reinterpret_cast<const char *>(p) + skip, n - skip), e))
            return false;
        // One sink serves one file, so each entry's source file is that path.
        e.body.where.file = path_;
        d_.addmain(std::move(e));
        return !interrupted();
    }

  private:
    // Held by reference: the path must outlive the sink.
    const std::string &path_;
    dictionary &d_;
};

} // namespace

// Each usable line becomes a packed record in the sort. Only after the whole file is read are the
// records drained, in key order, into d.addmain, so entries reach the dictionary by reading and
// not in file order.
bool importedict(const std::string &path, dictionary &d) {
    importstats st;
    recsort got(d.sortbudget, d.scratch + "/edict");
    std::string rec;
    long made = 0;
    bool sorted = true;
    // A return inside this function leaves only the current line; the import goes on with the next
    // one.
    bool ok = eachline(path, "edict", st, [&](long no, std::string_view euc) {
        srcpos at{path, no};
        std::string u;
        if (!euctou8(euc, u)) return skipline(st, at, "not EUC-JP text");
        // Only the first line can be the header. Its parts between slashes become credits, and it
        // makes no entry.
        if (no == 1 && u.find("/EDICT") != std::string::npos) {
            // The header names the files and their copyright.
            size_t slash = u.find('/');
            std::string rest = u.substr(slash + 1);
            size_t s = 0;
            while (s < rest.size()) {
                size_t e = rest.find('/', s);
                if (e == std::string::npos) e = rest.size();
                if (e > s) addcredit(tosjissubst(rest.substr(s, e - s), st));
                s = e + 1;
            }
            return;
        }
        // The first " /" parts the head from the glosses: "WORD [READING] /(n) dog/" gives the
        // head "WORD [READING]" and the glosses "(n) dog/".
        size_t gl = u.find(" /");
        if (gl == std::string::npos) return skipline(st, at, "no glosses (\" /\") in the line");
        std::string head = u.substr(0, gl), word, reading;
        size_t br = head.find(" [");
        if (br != std::string::npos) {
            size_t close = head.find(']', br);
            if (close == std::string::npos) return skipline(st, at, "'[' without ']'");
            word = trim(head.substr(0, br));
            reading = trim(head.substr(br + 2, close - br - 2));
        } else {
            // Without a bracket the word is its own reading, which later makes the headline the
            // word alone, without 【】.
            word = reading = trim(head);
        }
        if (word.empty() || reading.empty()) return skipline(st, at, "no headword");
        std::string sword, sread;
        char32_t bad;
        // Headword and reading must convert exactly, since the headline and the search keys are
        // made from them; a substitute character would file the entry under a wrong key. Glosses
        // may carry substitutes.
        if (!tosjisstrict(word, sword, &bad) || !tosjisstrict(reading, sread, &bad))
            return skipline(st, at, "character U+%04X of the headword has no Shift-JIS form",
                            unsigned(bad));

        // Glosses, grouped into senses at the sense numbers "(1)", "(2)", ...
        std::vector<std::string> senses;
        // Gathered over all glosses of the line, so a tag on one sense files the whole entry under
        // that subject.
        std::set<std::string> tags;
        bool common = false;
        std::string glosses = u.substr(gl + 2);
        size_t s = 0;
        while (s < glosses.size()) {
            size_t e = glosses.find('/', s);
            if (e == std::string::npos) e = glosses.size();
            std::string g = trim(std::string_view(glosses).substr(s, e - s));
            s = e + 1;
            if (g.empty() || g.compare(0, 4, "EntL") == 0) continue;
            if (g == "(P)") {
                common = true;
                continue;
            }
            std::vector<std::string> t = leadtags(g);
            // A number anywhere among the leading tags opens a sense: "(n) (1) dog", "hound", "(2)
            // spy" become the two lines "(n) (1) dog; hound" and "(2) spy". The numbers enter the
            // tag set too, but match no row.
            bool newsense = std::any_of(t.begin(), t.end(), isnumber);
            tags.insert(t.begin(), t.end());
            std::string sj = tosjissubst(g, st);
            if (senses.empty() || newsense)
                senses.push_back(sj);
            else
                senses.back() += "; " + sj;
        }
        if (senses.empty()) return skipline(st, at, "no glosses in the line");

        mainentry m;
        m.headline = sword == sread ? sread : sread + "【" + sword + "】";
        m.body.where = at;
        // The headline must be the first line of the text: the layout takes the heading's length
        // from the first \r.
        m.body.text = m.headline + "\r";
        size_t kept = 0;
        for (const std::string &line : senses) {
            // Counts the line, its \r and 12 bytes more. Stopping at the first sense that does not
            // fit keeps an unbroken run from the start. The common mark is appended afterwards
            // without a check of its own.
            if (m.body.text.size() + line.size() + 1 + 12 > maxentrytext) break;
            m.body.text += line + "\r";
            kept++;
        }
        if (kept < senses.size()) warnat(at, "the entry is too long; its last senses are left out");
        if (common) m.body.text += std::string(commonmark) + "\r";
        std::string key = hirakey(sread);
        // Readings and their keys are added together, because the layout uses one index for both.
        if (!key.empty()) {
            m.readings.push_back(sread);
            m.readkeys.push_back(key);
        }
        for (const tagrow &tr : tagrows)
            if (tags.count(tr.tag)) m.rows.push_back(tr.row);
        // These two keys come from the headword, not from the reading, and do not need a kana
        // reading.
        if (std::string k = katakey(sword); !k.empty()) m.keys.emplace_back("7", k);
        if (std::string k = latinkey(sword); !k.empty()) m.keys.emplace_back("8", k);
        // Eight bytes and four characters together mean that each character takes two bytes, which
        // the cutting at 2 * c relies on.
        if (tags.count("yoji") && sword.size() == 8 && sjischars(sword) == 4) {
            std::set<std::string> chars;
            static const char *const nth[] = {"6.2", "6.3", "6.4", "6.5"};
            for (size_t c = 0; c < 4; c++) {
                std::string ch = sword.substr(2 * c, 2);
                // A character goes once under 6.1 however often it occurs, but under the row of
                // each place it stands in. A word of the pattern ABAC gets three keys in 6.1 and
                // four in 6.2 to 6.5.
                if (chars.insert(ch).second) m.keys.emplace_back("6.1", ch);
                m.keys.emplace_back(nth[c], ch);
            }
        }
        // An entry with no key at all could not be found by any index, so the line is skipped.
        if (m.readkeys.empty() && m.keys.empty())
            return skipline(st, at, "the reading has no kana and the word no other key");
        // Rows that take readings need one.
        if (m.readkeys.empty()) m.rows.clear();
        // An entry without a kana key is sorted by its headline; this affects only its place in
        // the main text.
        rec = key.empty() ? m.headline : key;
        rec += '\0';
        // Most significant byte first, so that comparing bytes compares numbers: 258 is stored as
        // 00 00 01 02. Skipped lines take no number.
        for (int sh = 24; sh >= 0; sh -= 8)
            rec += char(uint32_t(made) >> sh & 0xFF);
        rec += packentry(m);
        made++;
        // After one failed add nothing more is added, but the remaining lines are still read and
        // checked; the failure is reported after the loop.
        if (sorted && !got.add(rec.data(), rec.size())) sorted = false;
    });
    // eachline has already reported a read error, and an interrupt needs no message.
    if (!ok) return false;
    tomain out(path, d);
    if (!sorted || !got.sort() || !got.drain(out)) {
        if (interrupted()) return false;
        fatal("cannot sort the entries of %s in %s: %s", path.c_str(), d.scratch.c_str(),
              syserrtext());
        return false;
    }
    importsummary("edict", path, st, made, "entries");
    return true;
}
