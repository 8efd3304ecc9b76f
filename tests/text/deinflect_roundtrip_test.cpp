// The round trip on the EDICT-built dictionary (make realdict's, named by
// KOTOMARU_REALDICT, or the one the test build makes; else the test is
// skipped): verbs and adjectives chosen by their part-of-speech marks, read
// from the program's --export, conjugated through a dozen and more chains by
// a conjugator written here from the grammar (not the deinflector's rules
// run backwards); each form deinflected must give the dictionary form back,
// with the reasons of its chain and a way that fits the entry's marks, for
// 99 % of the forms.
#include <gtest/gtest.h>

#include <iostream>
#include <map>

#include "support/jsonutil.h"
#include "support/testutil.h"
#include "text/deinflect.h"
#include "text/utf8.h"

namespace {

// The classes the conjugator knows, by their EDICT codes.
const char *const classes[] = {"v1",  "v1-s", "v5k",  "v5k-s", "v5g",   "v5s",   "v5t",   "v5n",
                               "v5b", "v5m",  "v5r",  "v5r-i", "v5u",   "v5u-s", "v5aru", "vk",
                               "vs",  "vs-i", "vs-s", "vz",    "adj-i", "adj-ix"};

// The class codes in the groups that open the lines of an entry's text
// ("(v5k,vt) (1) to write"), each once.
std::vector<std::string> classcodes(const std::string &text) {
    std::vector<std::string> got;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == '(') {
            size_t close = text.find(')', i);
            if (close == std::string::npos) return got;
            std::string group = text.substr(i + 1, close - i - 1) + ",";
            for (size_t s = 0, c; (c = group.find(',', s)) != std::string::npos; s = c + 1) {
                std::string code = group.substr(s, c - s);
                for (const char *k : classes)
                    if (code == k && std::find(got.begin(), got.end(), code) == got.end())
                        got.push_back(code);
            }
            i = close + 1;
            while (i < text.size() && text[i] == ' ')
                i++;
        }
        i = text.find('\n', i);
        if (i == std::string::npos) break;
        i++;
    }
    return got;
}

bool endswith(const std::string &s, const std::string &tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
std::string cut(const std::string &s, const std::string &tail) {
    return s.substr(0, s.size() - tail.size());
}

// The stems of a verb for the conjugator: the negative (a) stem, the
// continuative (i), the conditional (e, before ば), the volitional, the te
// and ta forms, the imperative, and the stems before the causative and
// passive endings (せる, れる). Strings in internal text.
struct verbforms {
    std::string neg, ren, ba, vol, te, ta, imp, caus, pass, pot;
};

// The godan rows: the dictionary ending and its a, i, e, o kana, the te
// form, the class.
struct godanrow {
    const char *u, *a, *i, *e, *o, *te, *cls;
};
const godanrow godanrows[] = {
    {"く", "か", "き", "け", "こ", "いて", "v5k"}, {"ぐ", "が", "ぎ", "げ", "ご", "いで", "v5g"},
    {"す", "さ", "し", "せ", "そ", "して", "v5s"}, {"つ", "た", "ち", "て", "と", "って", "v5t"},
    {"ぬ", "な", "に", "ね", "の", "んで", "v5n"}, {"ぶ", "ば", "び", "べ", "ぼ", "んで", "v5b"},
    {"む", "ま", "み", "め", "も", "んで", "v5m"}, {"る", "ら", "り", "れ", "ろ", "って", "v5r"},
    {"う", "わ", "い", "え", "お", "って", "v5u"},
};

// The classes that are a godan row with forms of their own.
bool ofrow(const std::string &cls, const std::string &row) {
    return cls == row || (row == "v5k" && cls == "v5k-s") ||
           (row == "v5r" && (cls == "v5r-i" || cls == "v5aru")) || (row == "v5u" && cls == "v5u-s");
}

// The te form's て or で as た or だ.
std::string pastof(const std::string &te) {
    return cut(te, "て") + (endswith(te, "て") ? "た" : "だ");
}

// The forms of word as a verb of class cls; false when the word does not
// end as its class does.
bool verbof(const std::string &word, const std::string &cls, verbforms &f) {
    if (cls == "v1" || cls == "v1-s") {
        if (!endswith(word, "る")) return false;
        std::string s = cut(word, "る");
        f = {s, s, s + "れ", s + "よう", s + "て", s + "た", s + "ろ", s + "さ", s + "ら", ""};
        if (cls == "v1-s") f.imp = s;
        return true;
    }
    if (cls == "vk") {
        std::string s;
        if (endswith(word, "来る")) {
            s = cut(word, "来る") + "来";
            f = {s, s, s + "れ", s + "よう", s + "て", s + "た", s + "い", s + "さ", s + "ら", ""};
            return true;
        }
        if (!endswith(word, "くる")) return false;
        s = cut(word, "くる");
        f = {s + "こ",   s + "き",   s + "くれ", s + "こよう", s + "きて",
             s + "きた", s + "こい", s + "こさ", s + "こら",   ""};
        return true;
    }
    if (cls == "vs" || cls == "vs-i" || cls == "vs-s") {
        // A noun taking する is conjugated with it.
        std::string s = cls == "vs" ? word : endswith(word, "する") ? cut(word, "する") : "";
        if (s.empty()) return false;
        f = {s + "し",   s + "し",   s + "すれ", s + "しよう", s + "して",
             s + "した", s + "しろ", s + "さ",   s + "さ",     ""};
        if (cls == "vs-s") {
            f.neg = s + "さ";
            f.imp = s + "せよ";
        }
        return true;
    }
    if (cls == "vz") {
        if (!endswith(word, "ずる")) return false;
        std::string s = cut(word, "ずる");
        f = {s + "じ",   s + "じ",   s + "ずれ", s + "じよう", s + "じて",
             s + "じた", s + "じろ", s + "じさ", s + "じら",   ""};
        return true;
    }
    if (cls.compare(0, 2, "v5") != 0) return false;
    for (const godanrow &g : godanrows) {
        if (!endswith(word, g.u)) continue;
        std::string s = cut(word, g.u);
        std::string te = s + g.te;
        if (cls == "v5k-s") te = s + "って";
        if (cls == "v5u-s") te = s + "うて";
        f = {s + g.a, s + g.i, s + g.e, s + g.o + "う", te, "", s + g.e, s + g.a, s + g.a, s + g.e};
        f.ta = pastof(te);
        if (cls == "v5aru") f.ren = f.imp = s + "い";
        // ある's negative is ない, another word.
        if (cls == "v5r-i") f.neg.clear();
        return ofrow(cls, g.cls);
    }
    return false;
}

// A chain: the form it makes (empty: none) and the reasons it is.
struct made {
    std::string form;
    const char *reasons;
};

std::vector<made> verbchains(const verbforms &f) {
    auto when = [](const std::string &stem, const std::string &s) {
        return stem.empty() ? std::string() : stem + s;
    };
    std::vector<made> out = {
        {f.ta, "past"},
        {f.te, "te"},
        {when(f.neg, "ない"), "negative"},
        {when(f.neg, "なかった"), "negative,past"},
        {f.ren + "ます", "polite"},
        {f.ren + "ませんでした", "polite,negative,past"},
        {f.te + "いる", "continuous"},
        {f.te + "いました", "continuous,polite,past"},
        {f.te + "しまった", "completion,past"},
        {f.caus + "せる", "causative"},
        {f.pass + "れた", "passive,past"},
        {f.caus + "せられる", "causative,passive"},
        {f.ren + "たくない", "want,negative"},
        {f.ba + "ば", "conditional"},
        {f.ta + "ら", "conditional"},
        {f.vol, "volitional"},
        {f.imp, "imperative"},
        {when(f.pot, "る"), "potential"},
    };
    return out;
}

// An adjective's forms from its stem (the word without its い; for いい,
// よ); そう takes さ after the stems of よい and ない.
std::vector<made> adjchains(const std::string &stem, bool sasou) {
    return {
        {stem + "く", "adverbial"},
        {stem + "くて", "te"},
        {stem + "かった", "past"},
        {stem + "くない", "negative"},
        {stem + "くなかった", "negative,past"},
        {stem + "くなくて", "negative,te"},
        {stem + "ければ", "conditional"},
        {stem + "かったら", "conditional"},
        {stem + "かろう", "volitional"},
        {stem + "さ", "noun"},
        {stem + (sasou ? "さそう" : "そう"), "seeming"},
    };
}

std::vector<made> chainsof(const std::string &word, const std::string &cls) {
    if (cls == "adj-i" || cls == "adj-ix") {
        if (cls == "adj-ix" && endswith(word, "いい"))
            return adjchains(cut(word, "いい") + "よ", true);
        if (!endswith(word, "い")) return {};
        std::string stem = cut(word, "い");
        return adjchains(stem, word == "よい" || word == "ない" || endswith(word, "よい"));
    }
    verbforms f;
    if (!verbof(word, cls, f)) return {};
    return verbchains(f);
}

std::string names(const inflway &w) {
    std::string s;
    for (inflreason r : w.reasons) {
        if (!s.empty()) s += ',';
        s += reasonname(r);
    }
    return s;
}

struct entry {
    std::string reading, written, text, cls; // internal text but cls
};

} // namespace

TEST(deinflectroundtrip, edictdictionary) {
    const std::string dir = realdictdir();
    if (dir.empty())
        GTEST_SKIP() << "no dictionary built by make realdict (KOTOMARU_REALDICT, or the test "
                        "build's, which needs Debian's edict and kanjidic)";
    runresult r = runkotomaru({"-d", dir, "--export"});
    ASSERT_EQ(r.status, 0);

    // The entries of one class each, by class.
    std::map<std::string, std::vector<entry>> byclass;
    size_t at = 0;
    while (at < r.out.size()) {
        size_t end = r.out.find('\n', at);
        if (end == std::string::npos) end = r.out.size();
        std::string_view line(r.out.data() + at, end - at);
        at = end + 1;
        if (line.find("(v") == std::string_view::npos &&
            line.find(",v") == std::string_view::npos &&
            line.find("adj-i") == std::string_view::npos)
            continue;
        json j = json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.contains("headword")) continue;
        std::string head = j["headword"], text = j["text"];
        std::vector<std::string> codes = classcodes(text);
        if (codes.size() != 1) continue;
        std::string reading = head, written = head;
        if (size_t open = head.find(u8s(u8"【")); open != std::string::npos) {
            reading = head.substr(0, open);
            written = head.substr(open + 3, head.size() - open - 6);
        }
        entry e;
        if (!utf8tosjis(reading.c_str(), e.reading) || !utf8tosjis(written.c_str(), e.written) ||
            !utf8tosjis(text.c_str(), e.text))
            continue;
        e.cls = codes[0];
        byclass[e.cls].push_back(std::move(e));
    }

    // Up to 150 words of each class, spread over its entries.
    constexpr size_t perclass = 150;
    size_t words = 0, forms = 0, missed = 0;
    std::map<std::string, size_t> classwords, classmisses;
    std::vector<std::string> misses;
    for (const auto &[cls, list] : byclass) {
        size_t step = list.size() > perclass ? list.size() / perclass : 1;
        for (size_t i = 0; i < list.size() && classwords[cls] < perclass; i += step) {
            const entry &e = list[i];
            posmarks m = readmarks(e.text);
            bool any = false;
            for (const std::string &word :
                 {e.reading, e.written == e.reading ? std::string() : e.written}) {
                if (word.empty()) continue;
                std::vector<made> chains = chainsof(word, cls);
                for (const made &c : chains) {
                    if (c.form.empty() || c.form == word) continue;
                    any = true;
                    forms++;
                    std::vector<inflbase> got = deinflect(c.form);
                    bool found = false;
                    for (const inflbase &b : got)
                        if (b.base == word)
                            for (const inflway &w : b.ways)
                                found = found || (names(w) == c.reasons &&
                                                  (!m.marked || (w.types & m.fits)));
                    if (!found) {
                        missed++;
                        if (classmisses[cls]++ < 8)
                            misses.push_back(cls + " " + cp932toutf8(word) + " <- " +
                                             cp932toutf8(c.form) + " (" + c.reasons + ")");
                    }
                }
            }
            if (any) {
                words++;
                classwords[cls]++;
            }
        }
    }
    std::string summary;
    for (const auto &[cls, n] : classwords)
        summary += " " + cls + ":" + std::to_string(n) + "/" + std::to_string(classmisses[cls]);
    std::cout << "round trip: " << words << " words (class:words/missed" << summary << "), "
              << forms << " forms, " << missed << " missed\n";
    for (const std::string &s : misses)
        std::cout << "  missed: " << s << "\n";
    EXPECT_GE(words, 2000u);
    EXPECT_GE(forms - missed, forms * 99 / 100) << missed << " of " << forms << " forms missed";
}
