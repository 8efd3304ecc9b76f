// Katakana as hiragana, for the indexes whose keys are readings in hiragana.
#pragma once

#include <string>
#include <string_view>

// The internal text s with each katakana from ァ to ン as its hiragana, the
// way the reading keys are made; everything else as it is: ヴ (the keys keep
// it), the long mark ー, and the small ヵ and ヶ, which have no hiragana in
// the code page (and stand in written forms, 一ヶ月, rather than readings).
std::string tohira(std::string_view s);
// Whether s holds a katakana that tohira turns.
bool haskata(std::string_view s);
