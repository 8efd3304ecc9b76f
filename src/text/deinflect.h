// Deinflection: the dictionary forms that a conjugated verb or adjective in
// internal text may come from, with their word types and the chain of reasons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Word types, as bits of a mask: the conjugation classes a base form may
// belong to, named as the EDICT-built dictionary marks them.
using wordtypes = uint32_t;
enum : wordtypes {
    wv1 = 1u << 0,   // ichidan: 食べる
    wv1s = 1u << 1,  // ichidan with the imperative くれ: くれる
    wv5k = 1u << 2,  // godan, each by the kana of its ending (v5g ... v5u)
    wv5ks = 1u << 3, // 行く: 行って, 行った
    wv5g = 1u << 4,
    wv5s = 1u << 5,
    wv5t = 1u << 6,
    wv5n = 1u << 7,
    wv5b = 1u << 8,
    wv5m = 1u << 9,
    wv5r = 1u << 10,
    wv5ri = 1u << 11, // ある
    wv5u = 1u << 12,
    wv5us = 1u << 13, // 問う: 問うて, 問うた
    wv5aru = 1u << 14, // ござる, くださる, なさる, いらっしゃる, おっしゃる: stem in い
    wvk = 1u << 15,    // 来る, くる
    wvs = 1u << 16,    // する, and a noun taking する (勉強する, 勉強)
    wvsi = 1u << 17,   // する itself
    wvz = 1u << 18,    // ずる: 信ずる
    wadji = 1u << 19,  // i-adjective: 美しい
    wadjix = 1u << 20, // いい, whose other forms are those of よい
    wvss = 1u << 21,   // する after one kanji, with the forms of す too: 愛さない
};
// The names of the types of a mask ("v5k", "adj-i"), joined by commas.
std::string typenames(wordtypes t);

// One step between a form and its base, innermost first in a chain.
enum class inflreason : uint8_t {
    polite,      // ます, ません, ました, ませんでした, ましょう
    negative,    // ない, ず, ぬ
    past,        // た, だ
    te,          // て, で
    continuous,  // ている, てる
    completion,  // てしまう, ちゃう, じゃう
    causative,   // せる, させる; with passive, the される of 書かされる
    passive,     // れる, られる (for ichidan verbs, also the potential)
    potential,   // godan ける, ichidan れる, これる
    want,        // たい
    conditional, // ば, たら
    volitional,  // う, よう
    imperative,  // 書け, 食べろ
    adverbial,   // 美しく
    noun,        // 美しさ
    seeming,     // 美しそう, 降りそう
};
// The English name ("past"), as JSON writes it, and the Japanese one (過去,
// internal text), as a printed note writes it.
const char *reasonname(inflreason r);
const char *reasonnote(inflreason r);

// One way from a base to the term: the types the base must have and the
// reasons, innermost first (食べさせられた: causative, passive, past).
struct inflway {
    wordtypes types = 0;
    std::vector<inflreason> reasons;
};
// A base form (internal text) and the ways from it to the term, the longest
// chain first.
struct inflbase {
    std::string base;
    std::vector<inflway> ways;
};

// The base forms that the term (internal text: hiragana, or a written form
// whose ending is hiragana) may be a conjugation of, each once, the most
// specific (longest chain) first; the term itself is not among them. Rules
// apply to the kana at its end, so a written form keeps its kanji stem
// (食べた gives 食べる). A noun that takes する comes with and without it
// (勉強した gives 勉強する and 勉強; 勉強する gives 勉強 by no reason at all).
// No base comes through a chain the grammar refuses (食べろます gives no
// 食べる, もどって no もどく). A candidate is only a guess: the caller keeps
// those that the dictionary holds with fitting marks (posmarks below).
std::vector<inflbase> deinflect(std::string_view term);

// The part-of-speech marks of an entry's text, such as (v1), (n,vs),
// (v5k-s), (v4r) or (adj-ix), as the EDICT-built dictionary writes them at
// the start of its glosses: whether the text has any, and the word types
// of a base that fit them.
struct posmarks {
    bool marked = false;
    wordtypes fits = 0;
};
posmarks readmarks(std::string_view text);
// The first (longest) way of b whose types fit the marks; any way fits a
// text without marks. Null when none fits: the entry is not the base meant.
const inflway *fitway(const inflbase &b, const posmarks &m);
