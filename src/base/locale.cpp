// The user's locale, asked once for its character set.
#include "base/locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <string_view>

#include "base/settings.h"

namespace {
// The character set that a locale name spells out ("ja_JP.eucJP@x": eucJP).
std::string_view namecodeset(std::string_view name) {
    size_t dot = name.find('.');
    if (dot == std::string_view::npos) return {};
    name.remove_prefix(dot + 1);
    return name.substr(0, name.find('@'));
}
} // namespace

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
    const char *name = nullptr;
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *v = std::getenv(var);
        if (v && *v) {
            name = v;
            break;
        }
    }
    if (!name) return kcodesjis;
    // The C library knows the character set of an installed locale, even of
    // one whose name does not spell it out; the program itself goes on in
    // the C locale, so nothing else depends on the user's.
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "")) {
        codeset = nl_langinfo(CODESET);
        std::setlocale(LC_CTYPE, "C");
    } else {
        codeset = namecodeset(name); // not installed: as its name says
    }
    return codesetkcode(codeset.c_str());
}
