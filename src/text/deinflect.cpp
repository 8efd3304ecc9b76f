// Deinflection by the project's own rule table, written from the grammar:
// a row per conjugation class gives its stems (the negative stem of ない,
// the continuative of ます, the te and ta forms, ...), a row per ending
// says which stem it attaches to, what it adds, what kind of word the
// result is and why. Each pair of a class and an ending makes one rule:
// a word of the ending's kind whose text ends so comes from the class's
// dictionary form. The rules are applied backwards from the term, each to
// the result of the last while the kinds chain, so that a chain the
// grammar refuses (an imperative before ます) is never followed.
#include "text/deinflect.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "text/kana.h"

namespace {

// The term as typed: any word type, and a final form as well, which
// nothing conjugates further (た, て, ば, the imperative ...).
constexpr wordtypes wfinal = 1u << 31;
constexpr wordtypes wany = ~wordtypes{0};

constexpr const char *typenamelist[] = {
    "v1",    "v1-s", "v5k",   "v5k-s", "v5g", "v5s", "v5t",  "v5n", "v5b",   "v5m",    "v5r",
    "v5r-i", "v5u",  "v5u-s", "v5aru", "vk",  "vs",  "vs-i", "vz",  "adj-i", "adj-ix", "vs-s",
};
static_assert(wvss == 1u << (std::size(typenamelist) - 1));

struct reasontext {
    const char *name, *note;
};
constexpr reasontext reasontexts[] = {
    {"polite", "丁寧"},     {"negative", "否定"},   {"past", "過去"},        {"te", "て形"},
    {"continuous", "継続"}, {"completion", "完了"}, {"causative", "使役"},   {"passive", "受身"},
    {"potential", "可能"},  {"want", "希望"},       {"conditional", "仮定"}, {"volitional", "意志"},
    {"imperative", "命令"}, {"adverbial", "連用"},  {"noun", "名詞化"},      {"seeming", "様態"},
};
static_assert(std::size(reasontexts) == size_t(inflreason::seeming) + 1);

// The stems a class row gives, by what attaches to them.
enum form {
    fneg,  // ない
    fzu,   // ず, ぬ
    fcaus, // せる, す
    fpass, // れる
    fren,  // ます, たい, そう
    fte,   // the te form itself; いる, しまう after it
    fta,   // the ta form itself; ら after it
    fba,   // ば
    fimp,  // the imperative itself
    fvol,  // the volitional itself
    fpot,  // る of the potential
    fku,   // an adjective's く
    fsa,   // an adjective's stem before さ
    fsou,  // an adjective's stem before そう
    nforms
};

// Up to three reasons, innermost first.
struct chain {
    uint8_t n = 0;
    std::array<inflreason, 3> r{};
};
constexpr chain ch(inflreason a) {
    return {1, {a}};
}
constexpr chain ch(inflreason a, inflreason b) {
    return {2, {a, b}};
}
constexpr chain ch(inflreason a, inflreason b, inflreason c) {
    return {3, {a, b, c}};
}

// The kinds of word an ending follows.
enum { godanverbs = 1, otherverbs = 2, adjectives = 4, verbs = 3, both = 7 };

// An ending: the stem it attaches to, what it adds, the word types of the
// result (wfinal: a final form), the kinds of word it follows, whether the
// て or で that ends the stem contracts with it (ちゃう, じゃう), the reasons.
struct ending {
    form at;
    const char *adds;
    wordtypes yields;
    int kinds;
    bool contract;
    chain why;
};

using R = inflreason;
constexpr ending endings[] = {
    {fneg, "ない", wadji, both, false, ch(R::negative)},
    {fneg, "ないで", wfinal, verbs, false, ch(R::negative, R::te)},
    {fzu, "ず", wfinal, verbs, false, ch(R::negative)},
    {fzu, "ずに", wfinal, verbs, false, ch(R::negative)},
    {fzu, "ぬ", wfinal, verbs, false, ch(R::negative)},
    {fren, "ます", wfinal, verbs, false, ch(R::polite)},
    {fren, "ません", wfinal, verbs, false, ch(R::polite, R::negative)},
    {fren, "ました", wfinal, verbs, false, ch(R::polite, R::past)},
    {fren, "ませんでした", wfinal, verbs, false, ch(R::polite, R::negative, R::past)},
    {fren, "ましょう", wfinal, verbs, false, ch(R::polite, R::volitional)},
    {fren, "まして", wfinal, verbs, false, ch(R::polite, R::te)},
    {fren, "ませ", wfinal, verbs, false, ch(R::polite, R::imperative)},
    {fren, "ましたら", wfinal, verbs, false, ch(R::polite, R::conditional)},
    {fren, "たい", wadji, verbs, false, ch(R::want)},
    {fren, "そう", wfinal, verbs, false, ch(R::seeming)},
    {fsou, "そう", wfinal, adjectives, false, ch(R::seeming)},
    {fta, "", wfinal, both, false, ch(R::past)},
    {fta, "ら", wfinal, both, false, ch(R::conditional)},
    {fte, "", wfinal, both, false, ch(R::te)},
    {fte, "いる", wv1, verbs, false, ch(R::continuous)},
    {fte, "る", wv1, verbs, false, ch(R::continuous)},
    {fte, "しまう", wv5u, verbs, false, ch(R::completion)},
    {fte, "う", wv5u, verbs, true, ch(R::completion)},
    {fba, "ば", wfinal, both, false, ch(R::conditional)},
    {fvol, "", wfinal, both, false, ch(R::volitional)},
    {fimp, "", wfinal, verbs, false, ch(R::imperative)},
    {fcaus, "せる", wv1, verbs, false, ch(R::causative)},
    // The causative's short form made passive (書かされる for 書かせられる).
    {fcaus, "される", wv1, godanverbs, false, ch(R::causative, R::passive)},
    {fpass, "れる", wv1, verbs, false, ch(R::passive)},
    {fpot, "る", wv1, verbs, false, ch(R::potential)},
    {fku, "", wfinal, adjectives, false, ch(R::adverbial)},
    {fsa, "", wfinal, adjectives, false, ch(R::noun)},
};

// A conjugation class: its word types, its dictionary form (the ending the
// rules put back) and its stems, each a list of alternatives (none: the
// class has no such form; an empty one: the stem is the word's own stem).
struct classrow {
    wordtypes types;
    int kind; // godanverbs, otherverbs or adjectives
    std::string dict;
    std::array<std::vector<std::string>, nforms> stems;
};

// Alternatives separated by blanks ("しろ せよ"), never a trail byte.
std::vector<std::string> alts(std::string_view pre, std::string_view list) {
    std::vector<std::string> out;
    size_t s = 0;
    for (;;) {
        size_t e = list.find(' ', s);
        out.push_back(std::string(pre) + std::string(list.substr(s, e - s)));
        if (e == std::string_view::npos) break;
        s = e + 1;
    }
    return out;
}

struct stemdef {
    form f;
    const char *list;
};

classrow makerow(wordtypes t, int kind, std::string_view pre, std::string_view dict,
                 std::initializer_list<stemdef> defs) {
    classrow r{t, kind, std::string(pre) + std::string(dict), {}};
    for (const stemdef &d : defs)
        r.stems[d.f] = alts(pre, d.list);
    return r;
}

// A godan class from the kana of its row: the dictionary ending (u), the
// a, i, e and o kana, the te and the ta form; pre is a stem the row is
// limited to (行 of 行く), ren the continuative and imperative where they
// differ (the い of ございます and ください).
struct godankana {
    const char *u, *a, *i, *e, *o, *te, *ta;
};
classrow godan(wordtypes t, std::string_view pre, const godankana &k, const char *ren = nullptr) {
    const std::string vol = std::string(k.o) + "う";
    return makerow(t, godanverbs, pre, k.u,
                   {{fneg, k.a},
                    {fzu, k.a},
                    {fcaus, k.a},
                    {fpass, k.a},
                    {fren, ren ? ren : k.i},
                    {fte, k.te},
                    {fta, k.ta},
                    {fba, k.e},
                    {fimp, ren ? ren : k.e},
                    {fvol, vol.c_str()},
                    {fpot, k.e}});
}

std::vector<classrow> classrows() {
    const godankana gk{"く", "か", "き", "け", "こ", "いて", "いた"};
    const godankana gks{"く", "か", "き", "け", "こ", "って", "った"};
    const godankana gg{"ぐ", "が", "ぎ", "げ", "ご", "いで", "いだ"};
    const godankana gs{"す", "さ", "し", "せ", "そ", "して", "した"};
    const godankana gt{"つ", "た", "ち", "て", "と", "って", "った"};
    const godankana gn{"ぬ", "な", "に", "ね", "の", "んで", "んだ"};
    const godankana gb{"ぶ", "ば", "び", "べ", "ぼ", "んで", "んだ"};
    const godankana gm{"む", "ま", "み", "め", "も", "んで", "んだ"};
    const godankana gr{"る", "ら", "り", "れ", "ろ", "って", "った"};
    const godankana gu{"う", "わ", "い", "え", "お", "って", "った"};
    const godankana gus{"う", "わ", "い", "え", "お", "うて", "うた"};
    std::vector<classrow> rows = {
        godan(wv5k, "", gk), godan(wv5g, "", gg),   godan(wv5s, "", gs), godan(wv5t, "", gt),
        godan(wv5n, "", gn), godan(wv5b, "", gb),   godan(wv5m, "", gm), godan(wv5r, "", gr),
        godan(wv5u, "", gu), godan(wv5us, "", gus),
    };
    // 行く and its compounds (出て行く) alone make って and った of く.
    // てく, でく: ていく shortened (持ってく).
    for (const char *pre : {"行", "逝", "往", "い", "ゆ", "て", "で"})
        rows.push_back(godan(wv5ks, pre, gks));
    for (const char *pre : {"あ", "有", "在"})
        rows.push_back(godan(wv5ri, pre, gr));
    // っしゃ: いらっしゃる, おっしゃる, 仰っしゃる.
    for (const char *pre : {"ござ", "御座", "ご座", "くださ", "下さ", "なさ", "為さ", "っしゃ",
                            "仰しゃ", "仰", "仰有"})
        rows.push_back(godan(wv5aru, pre, gr, "い"));

    rows.push_back(makerow(wv1, otherverbs, "", "る",
                           {{fneg, ""},
                            {fzu, ""},
                            {fcaus, "さ"},
                            {fpass, "ら"},
                            {fren, ""},
                            {fte, "て"},
                            {fta, "た"},
                            {fba, "れ"},
                            {fimp, "ろ よ"},
                            {fvol, "よう"},
                            {fpot, "れ"}}));
    for (const char *pre : {"く", "呉"})
        rows.push_back(makerow(wv1s, otherverbs, pre, "れる", {{fimp, "れ"}}));
    rows.push_back(makerow(wvk, otherverbs, "", "くる",
                           {{fneg, "こ"},
                            {fzu, "こ"},
                            {fcaus, "こさ"},
                            {fpass, "こら"},
                            {fren, "き"},
                            {fte, "きて"},
                            {fta, "きた"},
                            {fba, "くれ"},
                            {fimp, "こい"},
                            {fvol, "こよう"},
                            {fpot, "これ"}}));
    for (const char *pre : {"来", "來"})
        rows.push_back(makerow(wvk, otherverbs, pre, "る",
                               {{fneg, ""},
                                {fzu, ""},
                                {fcaus, "さ"},
                                {fpass, "ら"},
                                {fren, ""},
                                {fte, "て"},
                                {fta, "た"},
                                {fba, "れ"},
                                {fimp, "い"},
                                {fvol, "よう"},
                                {fpot, "れ"}}));
    // する's potential is another verb, できる.
    rows.push_back(makerow(wvs | wvsi, otherverbs, "", "する",
                           {{fneg, "し"},
                            {fzu, "せ"},
                            {fcaus, "さ"},
                            {fpass, "さ"},
                            {fren, "し"},
                            {fte, "して"},
                            {fta, "した"},
                            {fba, "すれ"},
                            {fimp, "しろ せよ"},
                            {fvol, "しよう"},
                            {fpot, "でき 出来"}}));
    rows.push_back(makerow(wvss, otherverbs, "", "する",
                           {{fneg, "さ"},
                            {fzu, "さ せ"},
                            {fcaus, "さ"},
                            {fpass, "さ"},
                            {fren, "し"},
                            {fte, "して"},
                            {fta, "した"},
                            {fba, "すれ"},
                            {fimp, "せよ しろ"},
                            {fvol, "そう しよう"},
                            {fpot, "せ"}}));
    rows.push_back(makerow(wvz, otherverbs, "", "ずる",
                           {{fneg, "じ"},
                            {fzu, "ぜ"},
                            {fcaus, "じさ"},
                            {fpass, "じら ぜら"},
                            {fren, "じ"},
                            {fte, "じて"},
                            {fta, "じた"},
                            {fba, "ずれ"},
                            {fimp, "じろ ぜよ"},
                            {fvol, "じよう"}}));

    rows.push_back(makerow(wadji, adjectives, "", "い",
                           {{fneg, "く"},
                            {fte, "くて"},
                            {fta, "かった"},
                            {fba, "けれ"},
                            {fvol, "かろう"},
                            {fku, "く"},
                            {fsa, "さ"},
                            {fsou, ""}}));
    // ない and よい take さ before そう (なさそう); いい has only its
    // dictionary form, and every other form of よい.
    rows.push_back(makerow(wadji, adjectives, "", "ない", {{fsou, "なさ"}}));
    rows.push_back(makerow(wadji, adjectives, "", "よい", {{fsou, "よさ"}}));
    rows.push_back(makerow(wadjix, adjectives, "", "いい",
                           {{fneg, "よく"},
                            {fte, "よくて"},
                            {fta, "よかった"},
                            {fba, "よけれ"},
                            {fvol, "よかろう"},
                            {fku, "よく"},
                            {fsa, "よさ"},
                            {fsou, "よさ"}}));
    return rows;
}

// What the character before a base's ending must be: an ichidan verb's る
// follows a kana of the i or e row or a kanji (食べる, 見る, 起きる).
enum stemcheck : uint8_t { anystem, ichidanstem };

// A rule: text that ends in from, in a word of one of the types in, comes
// from the same text ending in to, a word of the types out.
struct rule {
    std::string from, to;
    wordtypes in, out;
    chain why;
    stemcheck check;
    uint16_t key; // the last character of from
};

bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Where the last character of s starts (s.size() when s is empty): the
// text is walked from its start, as a trail byte may look like a lead.
size_t lastchar(std::string_view s) {
    size_t i = 0, last = s.size();
    while (i < s.size()) {
        last = i;
        i += islead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    return last;
}

uint16_t charkey(std::string_view s, size_t at) {
    uint16_t k = static_cast<unsigned char>(s[at]);
    if (at + 1 < s.size())
        k = static_cast<uint16_t>(k << 8 | static_cast<unsigned char>(s[at + 1]));
    return k;
}

bool atboundary(std::string_view s, size_t pos) {
    size_t i = 0;
    while (i < pos)
        i += islead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    return i == pos;
}

bool iskana(unsigned char l, unsigned char t) {
    return (l == 0x82 && t >= 0x9F && t <= 0xF1) || (l == 0x83 && t >= 0x40 && t <= 0x96) ||
           (l == 0x81 && t == 0x5B);
}

// Whether the base's stem (the text before its ending) may end so.
bool stemfits(std::string_view stem, stemcheck c) {
    if (c == anystem) return true;
    if (stem.empty()) return false;
    size_t at = lastchar(stem);
    if (at + 2 != stem.size()) return false; // a single byte: no kana, no kanji
    auto l = static_cast<unsigned char>(stem[at]), t = static_cast<unsigned char>(stem[at + 1]);
    if (!iskana(l, t)) return true;
    constexpr std::string_view ierow = "いきぎしじちぢにひびぴみりゐえけげせぜてでねへべぺめれゑ";
    std::string k = tohira(stem.substr(at));
    for (size_t i = 0; i < ierow.size(); i += 2)
        if (ierow.substr(i, 2) == k) return true;
    return false;
}

std::vector<rule> makerules() {
    std::vector<rule> rules;
    rules.reserve(2048);
    for (const classrow &c : classrows())
        for (const ending &e : endings) {
            if (!(e.kinds & c.kind)) continue;
            for (std::string stem : c.stems[e.at]) {
                if (e.contract) {
                    if (stem.size() < 2) continue;
                    std::string_view tail = std::string_view(stem).substr(stem.size() - 2);
                    if (tail != "て" && tail != "で") continue;
                    stem.replace(stem.size() - 2, 2, tail == "て" ? "ちゃ" : "じゃ");
                }
                stemcheck check = c.types == wv1 ? ichidanstem : anystem;
                rule r{stem + e.adds, c.dict, e.yields, c.types, e.why, check, 0};
                assert(!r.from.empty());
                rules.push_back(std::move(r));
            }
        }
    // A noun that takes する is its own entry: 勉強した, 勉強する, 勉強.
    rules.push_back({"する", "", wvs, wvs, chain{}, anystem, 0});
    // Ordered by key, the rules of one key in the order made; the order is
    // found on the keys alone and the rules moved once (the table is made
    // at the first lookup of a run, whose time it adds to).
    std::vector<std::pair<uint16_t, uint32_t>> order(rules.size());
    for (size_t i = 0; i < rules.size(); i++) {
        rules[i].key = charkey(rules[i].from, lastchar(rules[i].from));
        order[i] = {rules[i].key, static_cast<uint32_t>(i)};
    }
    std::sort(order.begin(), order.end());
    std::vector<rule> sorted;
    sorted.reserve(rules.size());
    for (const auto &o : order)
        sorted.push_back(std::move(rules[o.second]));
    return sorted;
}

const std::vector<rule> &ruletable() {
    static const std::vector<rule> rules = makerules();
    return rules;
}

// Bounds on the search from one term: the depth of a chain and the forms
// visited (a few dozen for any real word).
constexpr size_t maxchain = 8;
constexpr size_t maxstates = 400;

struct state {
    std::string s;
    wordtypes types;
    uint8_t n;
    std::array<inflreason, maxchain> r;
};

bool samechain(const state &a, const state &b) {
    return a.n == b.n && std::equal(a.r.begin(), a.r.begin() + a.n, b.r.begin());
}

} // namespace

std::string typenames(wordtypes t) {
    std::string out;
    for (size_t i = 0; i < std::size(typenamelist); i++)
        if (t & (1u << i)) {
            if (!out.empty()) out += ',';
            out += typenamelist[i];
        }
    return out;
}

const char *reasonname(inflreason r) {
    return reasontexts[size_t(r)].name;
}

const char *reasonnote(inflreason r) {
    return reasontexts[size_t(r)].note;
}

std::vector<inflbase> deinflect(std::string_view term) {
    std::vector<inflbase> out;
    if (term.empty()) return out;
    const std::vector<rule> &rules = ruletable();
    std::vector<state> states;
    states.push_back({std::string(term), wany, 0, {}});
    for (size_t at = 0; at < states.size() && states.size() < maxstates; at++) {
        // A copy: states grows below.
        const state cur = states[at];
        if (cur.s.empty()) continue;
        uint16_t key = charkey(cur.s, lastchar(cur.s));
        auto lo = std::lower_bound(rules.begin(), rules.end(), key,
                                   [](const rule &r, uint16_t k) { return r.key < k; });
        for (auto it = lo; it != rules.end() && it->key == key; ++it) {
            const rule &r = *it;
            if (!(cur.types & r.in) || cur.n + r.why.n > maxchain) continue;
            if (r.from.size() > cur.s.size()) continue;
            size_t cut = cur.s.size() - r.from.size();
            if (std::memcmp(cur.s.data() + cut, r.from.data(), r.from.size()) != 0) continue;
            if (cut + r.to.size() == 0 || !atboundary(cur.s, cut)) continue;
            if (!stemfits(std::string_view(cur.s).substr(0, cut), r.check)) continue;
            state next{
                cur.s.substr(0, cut) + r.to, r.out, static_cast<uint8_t>(cur.n + r.why.n), {}};
            std::copy(r.why.r.begin(), r.why.r.begin() + r.why.n, next.r.begin());
            std::copy(cur.r.begin(), cur.r.begin() + cur.n, next.r.begin() + r.why.n);
            if (next.s == term) continue;
            bool seen = std::any_of(states.begin(), states.end(), [&](const state &o) {
                return o.types == next.types && o.s == next.s && samechain(o, next);
            });
            if (!seen) states.push_back(std::move(next));
            if (states.size() >= maxstates) break;
        }
    }

    // Each base once, its ways merged where they give the same reasons.
    for (size_t i = 1; i < states.size(); i++) {
        const state &st = states[i];
        auto b =
            std::find_if(out.begin(), out.end(), [&](const inflbase &x) { return x.base == st.s; });
        if (b == out.end()) {
            out.push_back({st.s, {}});
            b = out.end() - 1;
        }
        auto w = std::find_if(b->ways.begin(), b->ways.end(), [&](const inflway &x) {
            return x.reasons.size() == st.n &&
                   std::equal(x.reasons.begin(), x.reasons.end(), st.r.begin());
        });
        if (w != b->ways.end())
            w->types |= st.types;
        else
            b->ways.push_back(
                {st.types, std::vector<inflreason>(st.r.begin(), st.r.begin() + st.n)});
    }
    for (inflbase &b : out)
        std::stable_sort(b.ways.begin(), b.ways.end(), [](const inflway &x, const inflway &y) {
            return x.reasons.size() > y.reasons.size();
        });
    std::stable_sort(out.begin(), out.end(), [](const inflbase &x, const inflbase &y) {
        return x.ways[0].reasons.size() > y.ways[0].reasons.size();
    });
    return out;
}

namespace {

// The part-of-speech codes of EDICT that name a class a base may have, and
// those that name another part of speech (a noun, an adverb ...): a text
// with any of them is marked. The older classes fit the modern ones whose
// forms they share (ござる is marked v4r); the marks of classes no rule
// makes (the nidan verbs, the classical adjectives) fit nothing.
struct markrow {
    const char *code;
    wordtypes fits;
};
constexpr markrow markrows[] = {
    {"v1", wv1},
    {"v1-s", wv1 | wv1s},
    {"v5k", wv5k},
    {"v5k-s", wv5ks},
    {"v5g", wv5g},
    {"v5s", wv5s},
    {"v5t", wv5t},
    {"v5n", wv5n},
    {"v5b", wv5b},
    {"v5m", wv5m},
    {"v5r", wv5r},
    {"v5r-i", wv5ri},
    {"v5u", wv5u},
    {"v5u-s", wv5us},
    {"v5aru", wv5aru},
    {"v4r", wv5r | wv5aru},
    {"v4k", wv5k},
    {"v4g", wv5g},
    {"v4s", wv5s},
    {"v4t", wv5t},
    {"v4n", wv5n},
    {"vn", wv5n},
    {"v4b", wv5b},
    {"v4m", wv5m},
    {"v4h", wv5u},
    {"vk", wvk},
    {"vs", wvs},
    {"vs-i", wvs | wvsi},
    {"vs-s", wvss},
    {"vs-c", wvs | wv5s},
    {"vz", wvz},
    {"adj-i", wadji},
    {"adj-ix", wadji | wadjix},
    {"aux-adj", wadji},
    {"aux-v", 0},
    {"v5uru", 0},
    {"vr", 0},
    {"iv", 0},
    {"adj-ku", 0},
    {"adj-shiku", 0},
    {"adj-nari", 0},
    {"adj-na", 0},
    {"adj-no", 0},
    {"adj-pn", 0},
    {"adj-t", 0},
    {"adj-f", 0},
    {"adv", 0},
    {"adv-to", 0},
    {"aux", 0},
    {"conj", 0},
    {"cop", 0},
    {"cop-da", 0},
    {"ctr", 0},
    {"exp", 0},
    {"int", 0},
    {"n", 0},
    {"n-adv", 0},
    {"n-pr", 0},
    {"n-pref", 0},
    {"n-suf", 0},
    {"n-t", 0},
    {"num", 0},
    {"pn", 0},
    {"pref", 0},
    {"prt", 0},
    {"suf", 0},
    {"unc", 0},
};

// The nidan classes (v2a-s, v2r-k, ...) are marks that fit no rule.
bool nidan(std::string_view c) {
    return c.size() > 2 && c[0] == 'v' && c[1] == '2';
}

// The codes of one group "(v1,vt)": each item named in markrows.
void readgroup(std::string_view group, posmarks &m) {
    size_t s = 0;
    while (s <= group.size()) {
        size_t comma = group.find(',', s);
        if (comma == std::string_view::npos) comma = group.size();
        std::string_view code = group.substr(s, comma - s);
        s = comma + 1;
        while (!code.empty() && code.front() == ' ')
            code.remove_prefix(1);
        while (!code.empty() && code.back() == ' ')
            code.remove_suffix(1);
        if (nidan(code)) {
            m.marked = true;
            continue;
        }
        for (const markrow &r : markrows)
            if (code == r.code) {
                m.marked = true;
                m.fits |= r.fits;
                break;
            }
    }
}

} // namespace

// Only the groups that open a line are read ("(v5r,vi) (1) to ..."): a
// gloss may hold parentheses of its own ("(see n, v1)"). '(' and ')' are
// never the second byte of a two-byte character.
posmarks readmarks(std::string_view text) {
    posmarks m;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            i++;
        while (i < text.size() && text[i] == '(') {
            size_t close = text.find_first_of(")\r\n", i + 1);
            if (close == std::string_view::npos || text[close] != ')') break;
            readgroup(text.substr(i + 1, close - i - 1), m);
            i = close + 1;
            while (i < text.size() && text[i] == ' ')
                i++;
        }
        i = text.find_first_of("\r\n", i);
        if (i == std::string_view::npos) break;
        i++;
    }
    return m;
}

const inflway *fitway(const inflbase &b, const posmarks &m) {
    for (const inflway &w : b.ways)
        if (!m.marked || (w.types & m.fits)) return &w;
    return nullptr;
}
