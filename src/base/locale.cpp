// The user's character set, as the system tells it, as a kanji code.
#include "base/locale.h"

#include <string>

#include "base/settings.h"
#include "base/sysio.h"

int16_t codesetkcode(const char *codeset) {
    if (!codeset) return kcodesjis;
    // Compared without case, '-' and '_': "UTF-8", "utf8", "Shift_JIS".
    std::string n;
    for (const char *p = codeset; *p; p++) {
        char c = *p;
        if (c == '-' || c == '_') continue;
        n += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (n == "utf8") return kcodeutf8;
    if (n == "eucjp" || n == "ujis" || n == "eucjpms") return kcodeeuc;
    return kcodesjis; // Shift_JIS, SJIS, CP932, Windows-31J, and all the rest
}

int16_t localekcode() {
    const std::string codeset = sysusercodeset();
    if (codeset.empty()) return kcodesjis;
    return codesetkcode(codeset.c_str());
}
