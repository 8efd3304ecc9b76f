// What both importers share: reading an EUC-JP file line by line with
// progress, warnings capped per file, and the colophon that credits the data.
#include "importcommon.h"

#include <algorithm>
#include <cstdio>

#include "base/fileio.h"
#include "import.h"
#include "lines.h"
#include "sjis.h"

namespace {

// Shared by all imports of the run, in the order first met, until importreset.
std::vector<std::string> credits; // header lines of the imported files

} // namespace

bool eachline(const std::string &path, const char *what, importstats &st,
              const std::function<void(long, std::string_view)> &fn) {
    auto cannot = [&] {
        fatal("cannot read %s", path.c_str());
        return false;
    };
    // A file is read twice rather than held: its lines counted first, for
    // the progress. A pipe is read once, its progress without a total.
    linereader in;
    if (!in.open(path)) return cannot();
    long total = 0;
    std::string_view line;
    // Only a regular file can be opened again from its start. For other input total stays 0, which
    // progress shows as a plain count.
    if (in.regular()) {
        while (in.next(line))
            total += in.ended();
        // next returns false at the end and on an error alike, so failed() has to be asked before
        // the file is opened again.
        if (in.failed() || !in.open(path)) return cannot();
    }
    long no = 0;
    while (in.next(line)) {
        // Done before the test for an empty line, so a line holding only \r counts as empty.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines are numbered too, though fn does not see them, so warnings name the line as
        // an editor shows it.
        ++no;
        st.lines++;
        if (!line.empty()) fn(no, line);
        // Interrupts are looked at only here: a file of fewer than 2048 lines is read to its end
        // first.
        if (no % 2048 == 0) {
            progress(what, no, total);
            if (interrupted()) return false;
        }
    }
    if (in.failed()) return cannot();
    return true;
}

void skipline(importstats &st, const srcpos &at, const char *fmt, ...) {
    st.skipped++;
    // The tenth skipped line is still named; from the eleventh on they only add to the count in
    // the summary.
    if (st.skipped > maxwarnings) return;
    va_list ap;
    va_start(ap, fmt);
    char buf[512];
    // A message longer than 511 bytes is cut, not overrun.
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    warnat(at, "%s; line skipped", buf);
}

bool tosjisstrict(std::string_view u8, std::string &out, char32_t *bad) {
    // Cleared first, so that a caller can pass the same string again.
    out.clear();
    return u8tosjis(u8, out, bad);
}

std::string tosjissubst(std::string_view u8, importstats &st) {
    std::string out;
    char32_t bad;
    // The result and bad are not looked at: with substitution on, a character without a form is
    // replaced and counted in st.
    u8tosjis(u8, out, &bad, true, &st.substituted);
    return out;
}

// Every line goes through progressdone, so quiet silences the whole summary, the count of skipped
// lines included.
void importsummary(const char *what, const std::string &path, const importstats &st, long made,
                   const char *unit) {
    progressdone("%s: %ld %s from %ld lines of %s", what, made, unit, st.lines, path.c_str());
    if (st.skipped > 0)
        progressdone("%s: %ld lines skipped%s", what, st.skipped,
                     st.skipped > maxwarnings ? " (the first ones are named above)" : "");
    if (st.substituted > 0)
        progressdone("%s: %ld characters without a Shift-JIS form written as \xE3\x80\x93", what,
                     st.substituted);
}

void addcredit(const std::string &sjis) {
    // Files that share a header line credit it once.
    if (std::find(credits.begin(), credits.end(), sjis) == credits.end()) credits.push_back(sjis);
}

void importreset() {
    credits.clear();
}

void addcolophon(dictionary &d) {
    // A text 6 from the sources takes precedence, and a build that imported no header gets no
    // colophon. As this function fills text 6 itself, calling it again adds nothing.
    if (credits.empty() || d.front.count(6)) return;
    auto para = [](const std::string &s) {
        textblock b;
        b.text = s + "\r";
        return b;
    };
    auto &out = d.front[6];
    out.push_back(para("この辞書のデータについて"));
    out.push_back(para("本文の語と漢字の情報は、Electronic Dictionary Research and Development "
                       "Group が作成し公開している EDICT と KANJIDIC のファイルから、"
                       "kotomaru-mkdict で変換したものです。データの利用条件はそのライセンス "
                       "(Creative Commons Attribution-ShareAlike) に従います。"));
    std::string c;
    for (const std::string &s : credits)
        c += s + "\r";
    // para ends the text with \r itself, so the last one is taken off: "A\rB\r" is passed as
    // "A\rB". There is at least one credit here, so c is not empty.
    out.push_back(para(c.substr(0, c.size() - 1)));
}
