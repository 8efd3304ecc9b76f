// Parser of the plain-text source format: directives beginning with '@',
// text lines with {…} markup for external characters and multimedia links,
// entries ended by an empty line.
#include "source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "base/fileio.h"
#include "base/sysio.h"
#include "lines.h"
#include "outdir.h"
#include "radicals.h"
#include "sjis.h"

namespace {

// The media files copied so far, by their place in the dictionary
// (multim/<dir>/<name>.<ext>), across all sources: one place holds one file.
std::map<std::string, std::string> mediaplaces;

// The file a path names, for comparing two spellings of one path.
std::string realfile(const std::string &path) {
    // A path that sysrealpath cannot resolve is compared as it is spelled, so two spellings of it
    // then count as two files.
    std::string r = sysrealpath(path.c_str());
    return r.empty() ? path : r;
}

// The cast matters: std::isxdigit takes an unsigned char value, and a UTF-8 byte above 0x7F in a
// signed char would be negative.
bool ishex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Splits at ASCII blanks and tabs (UTF-8 text).
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            i++;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t')
            j++;
        // A word is stored only when it has a byte, so leading, trailing and repeated blanks give
        // no empty words.
        if (j > i) out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Splits Shift-JIS text at blanks, tabs and full-width blanks.
std::vector<std::string> sjiswords(const std::string &s) {
    std::vector<std::string> out;
    std::string cur;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // Stepping by whole characters keeps a trail byte from being taken for the start of a
        // blank. In the bytes 83 81 40 (メ and then '@') a bytewise search would find the
        // full-width blank 81 40.
        size_t len = sjislen(b);
        bool blank = b == ' ' || b == '\t' ||
                     (len == 2 && i + 1 < s.size() && b == 0x81 && s[i + 1] == '\x40');
        if (blank) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            // When the last character is cut short, append takes only the bytes that are there.
            cur.append(s, i, len);
        }
        i += len;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        b--;
    return std::string(s.substr(a, b - a));
}

// Neither '/' nor '.' passes, so a name joined to a directory and an extension stays a single file
// name directly in that directory.
bool goodname(const std::string &n) {
    if (n.empty() || n.size() > 8) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Takes a source line by line. line() sends a directive to directive() and text through rich()
// into the open block, and endblock() checks the block and moves it into the dictionary. st_ tells
// the kind of block and open_ whether one is being collected. Both must be asked, because st_ can
// outlast its block.
class parser {
  public:
    // Until an @media line says otherwise, media files are looked for beside the source file.
    parser(const std::string &path, dictionary &d) : path_(path), d_(d) { mediadir_ = dirof(path); }
    void line(long no, std::string_view s);
    // Needed after the last line: a block that runs to the end of the file has no empty line to
    // end it.
    void finish() { endblock(); }
    // A media file or directory could not be looked up (the system failed).
    bool failed() const { return failed_; }

  private:
    enum class state { none, mainentry, kanjientry, text };

    srcpos at(long no) const { return {path_, no}; }
    bool lookedup(long no, const std::string &path);
    bool plain(long no, std::string_view u8, std::string &out);
    bool rich(long no, std::string_view u8, textblock &b);
    void directive(long no, std::string_view name, std::string_view arg);
    void entryattr(long no, std::string_view name, std::string_view arg);
    void endblock();
    void endmain();
    void endkanji();

    // A reference, as is d_: the path and the dictionary must outlive the parser.
    const std::string &path_;
    dictionary &d_;
    std::string mediadir_;
    state st_ = state::none;
    bool open_ = false; // an entry or paragraph is being collected
    bool bad_ = false;  // the open entry had an error: it is dropped
    bool failed_ = false;
    mainentry m_;
    kanjientry k_;
    textblock para_;
    int menu_ = 0; // front-matter row while st_ is text
};

// After a lookup of path that found nothing: true when there is nothing
// (or nothing the user may see); false, with the error said, when the
// system failed the lookup.
bool parser::lookedup(long no, const std::string &path) {
    // Reads the system's last error, so it has to be called right after the failed lookup, before
    // another system call can replace that error.
    const syserr e = syslasterr();
    if (e == syserr::notfound || e == syserr::denied) return true;
    errorat(at(no), "cannot look up %s: %s", path.c_str(), syserrtext());
    // Remembered to the end: the reading goes on, but readsource then returns false.
    failed_ = true;
    return false;
}

// Checks and converts one piece of text. rich calls it for piece after piece with the same out, so
// it relies on u8tosjis appending to out.
bool parser::plain(long no, std::string_view u8, std::string &out) {
    for (unsigned char c : u8) {
        // A tab is the one control character below 0x20 let through. A CR within a line is
        // refused, so it cannot pass for the CR with which rich ends a line.
        if (c < 0x20 && c != '\t') {
            errorat(at(no), "control character 0x%02X in the text", c);
            return false;
        }
    }
    // u8tosjis reports the character it could not convert here. 0xFFFFFFFF lies beyond every
    // Unicode code point, so it can stand for broken UTF-8.
    char32_t bad = 0;
    if (u8tosjis(u8, out, &bad)) return true;
    if (bad == 0xFFFFFFFF)
        errorat(at(no), "the line is not UTF-8");
    else
        errorat(at(no),
                "character U+%04X has no Shift-JIS form (write an external character as "
                "{XXXX})",
                unsigned(bad));
    return false;
}

// A text line with its markup, appended to b with a CR.
bool parser::rich(long no, std::string_view u8, textblock &b) {
    // Plain text gathers here in UTF-8 and is converted when markup or the end of the line is
    // reached. On failure b may already hold part of the line, which is why the callers mark the
    // block bad and it is dropped.
    std::string lit;
    auto flush = [&]() {
        bool ok = plain(no, lit, b.text);
        lit.clear();
        return ok;
    };
    for (size_t i = 0; i < u8.size(); i++) {
        char c = u8[i];
        if (c != '{') {
            lit += c;
            continue;
        }
        if (i + 1 < u8.size() && u8[i + 1] == '{') {
            // One brace is kept and the second is skipped, so the rest is ordinary text: {{889F}
            // comes out as {889F}. A '}' without an opening brace is kept as it is.
            lit += '{';
            i++;
            continue;
        }
        // Searching bytewise is right in UTF-8, where the byte of '}' is never part of a longer
        // character.
        size_t close = u8.find('}', i);
        if (close == std::string::npos) {
            errorat(at(no), "'{' without '}' (write a brace as {{)");
            return false;
        }
        std::string inner(u8.substr(i + 1, close - i - 1));
        // The text before the markup must be converted first: the code or link mark is appended
        // straight to b.text and would otherwise land ahead of it.
        if (!flush()) return false;
        size_t colon = inner.find(':');
        if (inner.size() == 4 && ishex(inner[0]) && ishex(inner[1]) && ishex(inner[2]) &&
            ishex(inner[3])) {
            // The four digits are split into lead and trail byte: {889F} gives l = 0x88 and t =
            // 0x9F. The trail byte must lie in 0x40 to 0xFC and not be 0x7F, so {817F} is refused.
            unsigned code = unsigned(std::strtoul(inner.c_str(), nullptr, 16));
            unsigned l = code >> 8, t = code & 0xFF;
            if (sjislen(static_cast<unsigned char>(l)) != 2 || t < 0x40 || t == 0x7F || t > 0xFC) {
                errorat(at(no), "{%s} is not a two-byte Shift-JIS code", inner.c_str());
                return false;
            }
            b.text += char(l);
            b.text += char(t);
        } else if (medium m; colon != std::string::npos && mediumof(inner.substr(0, colon), &m)) {
            std::string name = inner.substr(colon + 1);
            if (!goodname(name)) {
                errorat(at(no), "media name \"%s\" must be 1 to 8 letters, digits, '_' or '-'",
                        name.c_str());
                return false;
            }
            const mediumdesc &md = mediuminfo(m);
            linkref l;
            // The offset counts Shift-JIS bytes and is taken before the mark is appended, so it
            // points at the mark's lead byte. After one two-byte character at the start of an
            // empty block it is 2.
            l.at = uint32_t(b.text.size());
            l.kind = m;
            l.name = name;
            l.where = at(no);
            std::string file = mediadir_ + "/" + name + "." + md.link->ext;
            std::string place = std::string(md.link->dir) + "/" + name + "." + md.link->ext;
            const syskind kind = sysnamekind(file.c_str());
            // A file that is merely absent passes on to the warning below. Only a lookup that the
            // system failed ends the line here.
            if (kind == syskind::none && !lookedup(no, file)) return false;
            if (kind != syskind::none) {
                // The first file to claim a place keeps it. Naming the same file again is fine,
                // even by another path, but x from two different media directories with the same
                // kind of medium would need the same place and is an error.
                auto [it, fresh] = mediaplaces.emplace(place, file);
                if (!fresh && realfile(it->second) != realfile(file)) {
                    errorat(at(no), "media file %s would take the place of %s (%s)", file.c_str(),
                            it->second.c_str(), place.c_str());
                    return false;
                }
                l.file = file;
            } else
                warnat(at(no), "media file %s not found; the link is written without it",
                       file.c_str());
            // The link and its two-byte mark are added even when the file was not found; l.file is
            // then left unset.
            b.links.push_back(l);
            b.text += char(linkmarklead);
            b.text += char(md.link->mark);
        } else {
            errorat(at(no), "unknown markup {%s}", inner.c_str());
            return false;
        }
        // The loop's own increment then steps over the '}'.
        i = close;
    }
    if (!flush()) return false;
    b.text += '\r';
    return true;
}

// Completes a main-text entry: finds its readings, works out their keys, checks the length and
// hands it to the dictionary. An entry that fails a check is reported at its headword line and not
// added.
void parser::endmain() {
    mainentry &e = m_;
    if (e.readings.empty()) {
        // The reading in front of 【 in the headword line.
        std::string head = e.headline;
        size_t br = std::string::npos;
        for (size_t i = 0; i + 1 < head.size(); i += sjislen(static_cast<unsigned char>(head[i])))
            if (head.compare(i, 2, "【") == 0) {
                br = i;
                break;
            }
        // With br at npos the whole headword line is taken, so a line that is nothing but kana
        // serves as its own reading.
        std::string r = head.substr(0, br);
        if (iskanaword(r) && !hirakey(r).empty()) e.readings.push_back(r);
    }
    if (e.readings.empty()) {
        errorat(e.body.where, "the entry has no reading: add @read or begin the headword with it");
        return;
    }
    for (const std::string &r : e.readings) {
        std::string key = hirakey(r);
        bool dup = false;
        for (const std::string &k : e.readkeys)
            dup = dup || k == key;
        if (!dup) e.readkeys.push_back(key);
    }
    // One written form per key, in key order.
    std::vector<std::string> kept;
    // For each key the first reading that gives it is kept. Readings A, B, C with keys x, y, x
    // leave the keys x, y and the readings A, B. From here on readings[i] belongs to readkeys[i].
    for (const std::string &k : e.readkeys)
        for (const std::string &r : e.readings)
            if (hirakey(r) == k) {
                kept.push_back(r);
                break;
            }
    e.readings = kept;
    // The size includes the headword line, the CR after each line and the two bytes of each link
    // mark.
    if (e.body.text.size() > maxentrytext) {
        errorat(e.body.where, "the entry is %zu bytes long in Shift-JIS; at most %zu fit",
                e.body.text.size(), maxentrytext);
        return;
    }
    // m_ is left moved-from, so it must not be read again until the next @entry assigns a new one.
    d_.addmain(std::move(e));
}

void parser::endkanji() {
    kanjientry &e = k_;
    bool ok = true;
    // Zero means not given: @strokes accepts only 1 to 99, and @radical refuses a result of 0. The
    // checks run on after a failure, so one pass reports everything the entry lacks.
    if (e.strokes == 0) {
        errorat(e.body.where, "the kanji entry has no @strokes");
        ok = false;
    }
    if (e.radical == 0) {
        errorat(e.body.where, "the kanji entry has no @radical");
        ok = false;
    }
    if (e.body.text.size() > maxentrytext) {
        errorat(e.body.where, "the entry is %zu bytes long in Shift-JIS; at most %zu fit",
                e.body.text.size(), maxentrytext);
        ok = false;
    }
    if (ok) d_.kanji.push_back(std::move(e));
}

// Ends the open entry or paragraph (at an empty line or a new section).
void parser::endblock() {
    // Makes repeated calls harmless, as with several empty lines in a row or an empty line
    // followed by @entry.
    if (!open_) return;
    open_ = false;
    // The errors of a bad block were reported when they were found, so it is dropped silently. st_
    // keeps its value here, and only open_ tells that the entry is over.
    if (bad_) {
        bad_ = false;
        return;
    }
    if (st_ == state::mainentry) {
        endmain();
        st_ = state::none;
    } else if (st_ == state::kanjientry) {
        endkanji();
        st_ = state::none;
    } else if (st_ == state::text) {
        // st_ stays at text, so the next line of text begins another paragraph of the same
        // front-matter row. A paragraph of exactly 30000 bytes still fits; a longer one is
        // reported and left out.
        if (para_.text.size() > 30000)
            errorat(para_.where, "the paragraph is longer than a text page (30000 bytes)");
        else if (para_.links.size() > 3000)
            errorat(para_.where, "the paragraph has more than 3000 links");
        else
            d_.front[menu_].push_back(std::move(para_));
    }
}

// Handles a directive inside an open entry. The branches test the kind of entry along with the
// name, so a directive of the other kind falls through to the last two.
void parser::entryattr(long no, std::string_view name, std::string_view arg) {
    bool inkanji = st_ == state::kanjientry;
    std::string sj;
    if (name == "read") {
        if (!plain(no, arg, sj)) return void(bad_ = true);
        std::vector<std::string> rs = sjiswords(sj);
        if (rs.empty()) return void(errorat(at(no), "@read needs at least one reading"));
        for (const std::string &r : rs) {
            if (!iskanaword(r, inkanji) || hirakey(r).empty()) {
                errorat(at(no), "a reading is written in kana%s: \"%s\"",
                        inkanji ? " (with '.' and '-' marks)" : "", trim(arg).c_str());
                bad_ = true;
                return;
            }
            // A kanji entry keeps only the keys of its readings, so duplicates are dropped here. A
            // main entry keeps the written forms, and endmain sorts out the duplicates.
            if (inkanji) {
                std::string key = hirakey(r);
                bool dup = false;
                for (const std::string &k : k_.readkeys)
                    dup = dup || k == key;
                if (!dup) k_.readkeys.push_back(key);
            } else {
                m_.readings.push_back(r);
            }
        }
    } else if (name == "index" && !inkanji) {
        std::vector<std::string> ids = words(arg);
        if (ids.empty()) return void(errorat(at(no), "@index needs index ids such as 2.14"));
        // The loop goes on after a bad id, so each bad id on the line is reported.
        for (const std::string &id : ids) {
            int row = rowofid(id);
            if (row < 0) {
                errorat(at(no), "no index has the id \"%s\"", id.c_str());
                bad_ = true;
            } else if (!rowtakesreadings(row)) {
                errorat(at(no), "index %s takes its own keys: write @key %s WORD", id.c_str(),
                        id.c_str());
                bad_ = true;
            } else {
                m_.rows.push_back(id);
            }
        }
    } else if (name == "key" && !inkanji) {
        std::vector<std::string> w = words(arg);
        if (w.size() < 2) return void(errorat(at(no), "@key needs an index id and a key"));
        if (rowofid(w[0]) < 0) {
            errorat(at(no), "no index has the id \"%s\"", w[0].c_str());
            bad_ = true;
            return;
        }
        size_t from = arg.find(w[0]) + w[0].size();
        if (!plain(no, arg.substr(from), sj)) return void(bad_ = true);
        for (const std::string &k : sjiswords(sj))
            m_.keys.emplace_back(w[0], k);
    } else if (name == "strokes" && inkanji) {
        std::string a = trim(arg);
        char *end;
        long n = std::strtol(a.c_str(), &end, 10);
        // end must have reached the end of the text, so "12a" is refused. A number too large for
        // long comes back as the largest or smallest long and fails the range check.
        if (a.empty() || end != a.c_str() + a.size() || n < 1 || n > 99) {
            errorat(at(no), "@strokes needs a stroke count from 1 to 99");
            bad_ = true;
            return;
        }
        k_.strokes = int(n);
    } else if (name == "radical" && inkanji) {
        std::string a = trim(arg);
        // The argument is looked up whole, as one name in Shift-JIS, and is not split into words.
        if (!plain(no, a, sj)) return void(bad_ = true);
        int n = radicalfind(sj);
        if (n == 0) {
            errorat(at(no), "no radical is named \"%s\" (give a name of the radical list or .N)",
                    a.c_str());
            bad_ = true;
            return;
        }
        k_.radical = n;
    } else if (name == "read" || name == "index" || name == "key" || name == "strokes" ||
               name == "radical") {
        // The name is known but belongs to the other kind of entry: @strokes inside an @entry
        // block is reported as belonging to kanji entries.
        errorat(at(no), "@%.*s belongs to %s entries", int(name.size()), name.data(),
                inkanji ? "main-text (@entry)" : "kanji (@kanji)");
        bad_ = true;
    } else {
        errorat(at(no), "unknown directive @%.*s", int(name.size()), name.data());
        bad_ = true;
    }
}

void parser::directive(long no, std::string_view name, std::string_view arg) {
    if (name == "entry" || name == "kanji") {
        // Must come before st_ changes, since endblock goes by st_ to finish the block before. An
        // entry can thus follow another without an empty line between them.
        endblock();
        bool kanji = name == "kanji";
        st_ = kanji ? state::kanjientry : state::mainentry;
        // The entry is opened even if its headword line turns out wrong. Its lines are then still
        // read and checked, and dropped with it, instead of each being reported as text outside an
        // entry.
        open_ = true;
        bad_ = false;
        textblock b;
        b.where = at(no);
        std::string head = trim(arg);
        if (head.empty()) {
            errorat(at(no), "@%s needs a headword line", kanji ? "kanji" : "entry");
            bad_ = true;
        } else if (!rich(no, head, b)) {
            bad_ = true;
        }
        // Takes off the CR that rich put at the end. After a failed rich this may cut a byte of
        // text, which does no harm as the entry is dropped.
        std::string headline = b.text.empty() ? b.text : b.text.substr(0, b.text.size() - 1);
        if (kanji) {
            k_ = kanjientry{};
            k_.body = std::move(b);
            k_.headline = headline;
            // In Shift-JIS the JIS kanji begin at 0x889F, so a lead byte below 0x88, such as the
            // 0x82 of hiragana or any ASCII character, cannot begin one. Only the first byte is
            // tested.
            if (!bad_ && (headline.size() < 2 || static_cast<unsigned char>(headline[0]) < 0x88)) {
                errorat(at(no), "a kanji entry's headword line begins with the kanji");
                bad_ = true;
            }
        } else {
            m_ = mainentry{};
            m_.body = std::move(b);
            m_.headline = headline;
        }
        return;
    }
    if (open_ && (st_ == state::mainentry || st_ == state::kanjientry) && name != "text" &&
        name != "media") {
        // Within an open entry even an unknown name goes this way, so a misspelt directive drops
        // the entry.
        entryattr(no, name, arg);
        return;
    }
    if (name == "text") {
        endblock();
        std::string a = trim(arg);
        if (a.size() != 1 || a[0] < '3' || a[0] > '6') {
            errorat(at(no), "@text needs the number of a front-matter text, 3 to 6");
            // Without a valid section, the text lines that follow are reported as outside an entry
            // rather than added to an earlier section.
            st_ = state::none;
            return;
        }
        st_ = state::text;
        // Lies in 3 to 6 after the check above; endblock uses it as the index into d_.front.
        menu_ = a[0] - '0';
        return;
    }
    if (name == "media") {
        // @media ends the open block, even in the middle of an entry, so a block's links all come
        // from one directory.
        endblock();
        std::string a = trim(arg);
        if (a.empty()) return void(errorat(at(no), "@media needs a directory"));
        // A relative directory starts from the source file, not from the @media before it: "@media
        // a" and then "@media b" leads to b beside the source, not to a/b.
        mediadir_ = sysabspath(a) ? a : dirof(path_) + "/" + a;
        const syskind kind = syskindof(mediadir_.c_str());
        if (kind == syskind::none && !lookedup(no, mediadir_)) return;
        if (kind != syskind::directory)
            warnat(at(no), "media directory %s not found", mediadir_.c_str());
        // A front-matter section continues after @media, with a new paragraph. After an entry a
        // new @entry, @kanji or @text is needed.
        if (st_ != state::text) st_ = state::none;
        return;
    }
    if (name == "read" || name == "index" || name == "key" || name == "strokes" ||
        name == "radical") {
        errorat(at(no), "@%.*s outside an entry (start one with @entry or @kanji)",
                int(name.size()), name.data());
        return;
    }
    errorat(at(no), "unknown directive @%.*s", int(name.size()), name.data());
}

void parser::line(long no, std::string_view s) {
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    // A byte order mark counts only at the very start of the file; left in place, it would hide a
    // '@' or '#' in the first column.
    if (no == 1 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    // The trimmed copy only decides whether the line is empty. The text itself keeps its leading
    // blanks, and '#' and '@' have a meaning only in the first column.
    std::string t = trim(s);
    if (t.empty()) {
        endblock();
        return;
    }
    // A comment line does not end the open block, unlike an empty one.
    if (s[0] == '#') return;
    if (s[0] == '@') {
        size_t end = 1;
        while (end < s.size() && s[end] != ' ' && s[end] != '\t')
            end++;
        std::string_view name = s.substr(1, end - 1);
        // Skips the one blank after the name: "@strokes 12" has end = 8, the name "strokes" and
        // the argument "12". Further blanks stay in the argument.
        std::string_view arg = end < s.size() ? s.substr(end + 1) : std::string_view();
        directive(no, name, arg);
        return;
    }
    // A backslash lets a text line begin with '@', '#' or a backslash: "\@home" is read as
    // "@home". Before other characters the backslash is kept.
    if (s[0] == '\\' && s.size() > 1 && (s[1] == '@' || s[1] == '#' || s[1] == '\\'))
        s.remove_prefix(1);
    switch (st_) {
    case state::mainentry:
    case state::kanjientry:
        // The entry before was dropped and st_ still names its kind, so this line belongs to no
        // entry.
        if (!open_) break;
        if (!rich(no, s, st_ == state::mainentry ? m_.body : k_.body)) bad_ = true;
        return;
    case state::text:
        if (!open_) {
            // The first text line after @text or an empty line starts a fresh paragraph; para_ may
            // still be moved-from or hold a dropped one.
            para_ = textblock{};
            para_.where = at(no);
            open_ = true;
            bad_ = false;
        }
        if (!rich(no, s, para_)) bad_ = true;
        return;
    case state::none:
        break;
    }
    errorat(at(no), "text outside an entry (start one with @entry or @kanji)");
}

} // namespace

void sourcereset() {
    // The places are shared by all sources read in the process, so without this a later, unrelated
    // run could find its places already taken.
    mediaplaces.clear();
}

bool readsource(const std::string &path, dictionary &d) {
    linereader in;
    if (!in.open(path)) {
        fatal("cannot read %s", path.c_str());
        return false;
    }
    parser p(path, d);
    long no = 0;
    std::string_view line;
    while (in.next(line)) {
        p.line(++no, line);
        // Asked once in 4096 lines. On an interruption the open block is not finished, but the
        // entries already added stay in d.
        if (no % 4096 == 0 && interrupted()) return false;
    }
    // next() also stops when reading fails. Testing this before finish() keeps a block cut off by
    // the failure from being added as if complete.
    if (in.failed()) {
        fatal("cannot read %s", path.c_str());
        return false;
    }
    p.finish();
    // Errors in the lines do not make this false; only a media lookup that the system failed does.
    return !p.failed();
}
