// Katakana as hiragana: the katakana row 0x83 from ァ (0x8340) to ン (0x8393)
// maps onto the hiragana of row 0x82 from ぁ (0x829F) to ん (0x82F1), the
// second byte moving past the gap at 0x7F that only the katakana have.
#include "text/kana.h"

namespace {

bool islead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool turns(unsigned char l, unsigned char t) {
    return l == 0x83 && t >= 0x40 && t <= 0x93 && t != 0x7F;
}

} // namespace

std::string tohira(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size();) {
        auto l = static_cast<unsigned char>(out[i]);
        if (!islead(l) || i + 1 >= out.size()) {
            i++;
            continue;
        }
        auto t = static_cast<unsigned char>(out[i + 1]);
        if (turns(l, t)) {
            out[i] = static_cast<char>(0x82);
            out[i + 1] = static_cast<char>(t + (t < 0x80 ? 0x5F : 0x5E));
        }
        i += 2;
    }
    return out;
}

bool haskata(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size();) {
        auto l = static_cast<unsigned char>(s[i]);
        if (!islead(l)) {
            i++;
            continue;
        }
        if (turns(l, static_cast<unsigned char>(s[i + 1]))) return true;
        i += 2;
    }
    return false;
}
