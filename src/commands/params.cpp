// The -zp report: the effective settings after KOTOMARU and the command line.
#include "commands/params.h"

#include <cstdio>

#include "base/settings.h"
#include "text/codes.h"
#include "text/output.h"

namespace {
const char *tf(bool b) {
    return b ? "TRUE" : "FALSE";
}
// Right-aligned to 16 columns so that the colons line up; a longer label would push its own colon
// out of line.
void flag(const char *label, bool b) {
    std::printf("%16s: %s\n", label, tf(b));
}
void num(const char *label, int n) {
    std::printf("%16s: %d\n", label, n);
}
} // namespace

int showparams() {
    const settingsrec &s = settings;
    putmsg("《パラメーター設定》\n");
    // The rest is ASCII apart from names, which are printed as they were typed.
    flag("bigendian", s.bigendian);
    const outcode &code = outcodeof(s.kcode);
    // The line is left open here, since the two escape characters may still follow the name.
    std::printf("%16s: %s", "kcode", code.name);
    if (code.escapes) std::printf("%c%c", s.kanjiin, s.kanjiout);
    std::printf("\n");
    flag("verbose", s.verbose);
    // A zero debug is shown as the digit 0, as %c would otherwise write a NUL byte.
    std::printf("%16s: %c\n", "debug", s.debug ? s.debug : '0');
    num("width", s.width);
    num("datno", s.datno);
    num("idxno", s.idxno);
    num("startpage", s.startpage);
    num("endpage", s.endpage);
    flag("mkrevidx", s.mkrevidx);
    num("mkrevstep", s.mkrevstep);
    flag("idxonly", s.idxonly);
    flag("revidx", s.revidx);
    flag("listonly", s.listonly);
    flag("bushuonly", s.bushuonly);
    flag("printall", s.printall);
    std::printf("%16s: [%s]\n", "gaijifile", s.gaijifile ? s.gaijifile->c_str() : "(null)");
    // An unset path prints (null), while a list that is set but empty prints no dicpath line.
    if (!s.dicpath) {
        std::printf("%16s: (null)\n", "dicpath");
    } else {
        bool first = true;
        for (const std::string &d : *s.dicpath) {
            // The label carries its own colon, hence 17 columns: "dicpath:" gets 9 blanks, as
            // "dicpath" does in 16, and later directories get 17 blanks, which keeps the brackets
            // aligned.
            std::printf("%17s [%s]\n", first ? "dicpath:" : "", d.c_str());
            first = false;
        }
    }
    std::printf("\n");
    return 0;
}
