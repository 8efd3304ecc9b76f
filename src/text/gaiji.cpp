// External characters: the built-in substitutes, the -g file of the user's
// own, the -zg dump, and the two-digit hexadecimal reader shared with others.
#include "text/gaiji.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/fileio.h"
#include "base/settings.h"
#include "text/codes.h"
#include "text/fail.h"
#include "text/output.h"
#include "text/utf8.h"

// Each entry: four hex digits of the code, a tab, the substitute text.
// clang-format off
const char *const builtingaiji[builtingaijicount] = {
    "f0b8\tkg", "f0b9\tcc", "f0cb\t（公）", "f0d0\t、", "f0dc\tI", "f0dd\tII", "f0e8\tIII",
    "f0e9\tIV", "f0ea\tV", "f0ed\tVIII", "f0ee\tX", "f0f7\t∫",
    "f15b\t（ケ）", "f15c\t（コ）", "f15d\t（サ）", "f15e\t（シ）", "f15f\t（ス）", "f160\t（セ）", "f176\t″",
    "f182\t（秘）", "f1bb\t⇔", "f1cd\t・", "f1d6\t[h-]", "f1ec\t、", "f1ed\t[イ・]",
    "f1ee\t[上下逆のΩ]",
    "f24f\tカ゜", "f250\tケ゜", "f25c\t（Ｃ）", "f25d\t（ａ）", "f25e\t（ｂ）", "f25f\t（ｃ）", "f299\t（ア）",
    "f29a\t（イ）", "f29b\t（ウ）", "f29c\t（エ）", "f29d\t（オ）", "f29e\t（カ）", "f29f\t（キ）",
    "f2a0\t（ク）", "f2a1\t（一）", "f2a2\t（二）", "f2a3\t（三）", "f2a4\t（四）",
    "f361\t⇒",
    "f4a6\t￣", "f4ae\t【", "f4af\t】", "f4b2\t゛", "f4b3\t・", "f4bd\tg",
    "f787\t〈一〉", "f788\t〈二〉", "f789\t〈三〉", "f78a\t〈四〉", "f78c\t〔１〕", "f78d\t〔２〕",
    "f78e\t〔３〕", "f78f\t〔４〕", "f790\t〔５〕", "f791\t〔６〕", "f792\t〔７〕", "f793\t〔８〕",
    "f794\t〔９〕", "f795\t〔10〕", "f796\t〔11〕", "f797\t〔12〕", "f798\t〔13〕", "f799\t〔14〕",
    "f79a\t〔15〕", "f79b\t〔16〕", "f79c\t〔17〕", "f79d\t〔18〕", "f79e\t〔19〕", "f79f\t〔20〕",
    "f7a0\t〔21〕", "f7a1\t〔22〕", "f7a2\t〔23〕", "f7a3\t〔24〕", "f7a4\t〔25〕", "f7a7\t[※]",
    "f7a8\t〔一〕", "f7a9\t〔二〕", "f7aa\t〔三〕", "f7ab\t〔四〕", "f7ac\t〔五〕", "f7ae\t［一］",
    "f7af\t［二］", "f7b0\t［三］", "f7b1\t［四］", "f7b2\t［五］", "f7b3\t〔六〕", "f7b4\t〔七〕",
    "f7b5\t〔八〕", "f7b7\t〔26〕", "f7b8\t〔27〕", "f7b9\t〔28〕", "f7ba\t〔29〕", "f7bb\t〔30〕",
    "f7bc\t〔31〕", "f7bd\t〔32〕", "f7cb\t[・＾]", "f7cc\t〔文〕", "f7d7\t[♭♭]", "f7d8\t〈六〉",
    "f7d9\t［六］", "f7da\t〔図版〕", "f7db\t〔動画〕", "f7dc\t〔動画/音声〕", "f7dd\t〔書き順〕", "f7df\t〔色見本〕",
    "f7e1\t[a¨]", "f7e2\t[o¨]", "f7e3\t[u¨]", "f7e4\t[あ・]", "f7e5\t[き・]", "f7e6\t[こ￣]",
    "f7e7\t[じ￣]", "f7e8\t[ず￣]", "f7e9\t[せ・]", "f7ea\t[た・]", "f7eb\t[の￣]", "f7ec\t[は・]",
    "f7ed\t[も￣]", "f7ee\t[s,]", "f7ef\t[c,]", "f7f0\t[sz]", "f7f1\t[AE]", "f7f2\t[ae]",
    "f7f3\t[oe]", "f7f4\t I", "f7f5\t II", "f7fb\t V", "f7fc\t[o]",
    "f840\t[sh]", "f841\t[a+o]", "f842\t[:]", "f843\t[g]", "f844\t[ng]", "f845\t[zj]",
    "f846\t[o/]", "f847\t[n]", "f848\t[f]", "f849\t[l/]", "f84a\t[L/]", "f84b\t[l/]",
    "f84c\t[ac]", "f84d\t[ec]", "f84e\t[Φ]", "f84f\t[→←]", "f850\t[o/]", "f851\t3√",
    "f852\tn√", "f853\t√", "f854\t[HP]", "f856\t[-+]", "f857\t√2", "f858\t√a", "f85a\t⊆",
    "f85b\tΔ", "f85c\tΛ", "f85d\tΠ", "f85e\tΣ", "f85f\tΦ", "f860\tΩ", "f861\tα", "f862\tβ",
    "f863\tγ", "f864\tθ", "f865\tλ", "f866\tμ", "f867\tπ", "f868\t[o/]", "f869\t[uu¨]",
    "f86a\t[i￣]", "f86b\t[i´]", "f86c\t[i¨]", "f86d\t[i^]", "f86e\t[A＾B]", "f86f\t[AB→]",
    "f870\t[a→]", "f871\t[b→]", "f872\t[3・]", "f873\t[5・]", "f874\tÅ", "f875\t[A￣]",
    "f876\t[A´]", "f877\t[A｀]", "f878\t[A¨]", "f879\t[C∨]", "f87a\t[D.]", "f87b\t[E￣]",
    "f87c\t[E´]", "f87d\t[E∨]", "f87e\t[H.]", "f880\t[I・]", "f881\t[I￣]", "f882\t[O￣]",
    "f883\t[O¨]", "f884\t[R.]", "f885\t[S.]", "f886\t[S´]", "f887\t[U￣]", "f888\t[U¨]",
    "f889\t[Z.]", "f88a\t[a゜]", "f88b\t[a´.]", "f88c\t[a￣]", "f88d\t[a～]", "f88e\t[a´]",
    "f88f\t[a｀]", "f890\t[a¨]", "f891\t[a^]", "f892\t[b.]", "f893\t[c∨]", "f894\t[c￣]",
    "f895\t[c´]", "f896\t[d.]", "f897\t[e∨]", "f898\t[e￣]", "f899\t[e´]", "f89a\t[e｀]",
    "f89b\t[e¨]", "f89c\t[e^]", "f89d\t[h.]", "f89e\t[i・]", "f89f\t[i￣]", "f8a0\t[i´]",
    "f8a1\t[i¨]", "f8a2\t[i^]", "f8a3\t[k.]", "f8a4\t[m・]", "f8a5\t[m.]", "f8a6\t[n∨]",
    "f8a7\t[n・]", "f8a8\t[n.]", "f8a9\t[n～]", "f8aa\t[n´]", "f8ab\t[o￣]", "f8ac\t[o～]",
    "f8ad\t[o´]", "f8ae\t[o｀]", "f8af\t[o¨]", "f8b0\t[o^]", "f8b1\t[r∨]", "f8b2\t[r.]",
    "f8b3\t[s∨]", "f8b4\t[s.]", "f8b5\t[s´]", "f8b6\t[t|]", "f8b7\t[u￣]", "f8b8\t[u´]",
    "f8b9\t[u｀]", "f8ba\t[u¨]", "f8bb\t[u^]", "f8bc\t[y¨]", "f8bd\t[z∨]", "f8be\t[z.]",
    "f8bf\t[z´]",
};
// clang-format on

namespace {
int hexdigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A line of the file is read as far as this many bytes less one; the rest
// of a longer one is passed over. An entry must end within them.
constexpr int piecesize = 128;

// Whether the bytes from the file's position to its end are UTF-8 (each
// character in its shortest form, no surrogates, nothing past U+10FFFF).
bool isutf8(textfile &f) {
    int need = 0;                  // continuation bytes still to come
    unsigned lo = 0x80, hi = 0xBF; // the range of the next one
    for (int c; (c = f.get()) >= 0;) {
        const auto b = static_cast<unsigned>(c);
        if (need > 0) {
            if (b < lo || b > hi) return false;
            need--;
            lo = 0x80, hi = 0xBF;
            continue;
        }
        if (b < 0x80) continue;
        if (b >= 0xC2 && b <= 0xDF)
            need = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            need = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            need = 3;
        else
            return false;
        if (b == 0xE0) lo = 0xA0; // shorter forms exist
        if (b == 0xED) hi = 0x9F; // surrogates
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F; // beyond U+10FFFF
    }
    return need == 0 && !f.error();
}

// The next line of f, however long, into buf: as many of its first bytes
// as cap - 1 holds (its newline among them when it fits), then a NUL. whole
// is false when bytes of the line were passed over, a newline (or the CR
// before it) that finds no room apart: the line is then all there. False at
// the end of the file or on an error.
bool readline(textfile &f, char *buf, size_t cap, bool &whole) {
    size_t n = 0;
    bool any = false;
    whole = true;
    for (int c; (c = f.get()) >= 0;) {
        any = true;
        if (n + 1 < cap) {
            buf[n++] = static_cast<char>(c);
        } else if (c == '\n') {
            if (buf[n - 1] == '\r') buf[n - 1] = '\n'; // a CR that ends the line
        } else if (c != '\r') {
            whole = false;
        }
        if (c == '\n') break;
    }
    buf[n] = '\0';
    return any && !f.error();
}

// One entry into gaijitab; its text is internal text, or UTF-8 to be
// written as it stands.
int setentry(const char *entry, bool utf8) {
    if (!entry) return -1;
    const char *p = entry;
    int l = hexbyte(&p);
    if (l < 0) return -1;
    int t = hexbyte(&p);
    if (t < 0) return -1;
    if (l < 0xF0 || l > 0xF8 || t < 0x40) return -1;
    if (*p != ' ' && *p != '\t') return -1;
    const int i = (l - 0xF0) * gaijicols + (t - 0x40);
    try {
        gaijitab[i] = std::string(p + 1);
    } catch (const std::bad_alloc &) {
        return -1; // the entry keeps what it had
    }
    gaijiutf8[i] = utf8;
    return 0;
}
} // namespace

int hexbyte(const char **p) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(*p);
    // The cursor never moves past the terminator: callers that go on after
    // a bad pair stay inside their string.
    if (!s[0]) return -1;
    int hi = hexdigit(s[0]);
    *p += 1;
    if (hi < 0) return -1;
    if (!s[1]) return -1;
    int lo = hexdigit(s[1]);
    *p += 1;
    if (lo < 0) return -1;
    return hi * 16 + lo;
}

int setgaiji(const char *entry) {
    return setentry(entry, false);
}

int loadgaiji() {
    for (const char *e : builtingaiji)
        if (setgaiji(e) != 0) return -1;
    return 0;
}

int readgaiji(msgsink *msgs) {
    if (!settings.gaijifile) return 0;
    msgsink &to = msgs ? *msgs : printsink();
    const char *name = settings.gaijifile->c_str();
    // Only a regular file is read: a directory would read as nothing and a
    // FIFO would wait for a writer that never comes.
    textfile f;
    if (!f.open(name)) {
        to.failf("%s: 外字ファイル %s がオープンできません\n", progname, dispname(name).c_str());
        return -1;
    }
    // Under UTF-8 output a file that is UTF-8 throughout (a byte-order mark
    // in front is passed over) holds UTF-8 texts, printed as they are
    // written whatever characters they hold. Any other file is Shift-JIS,
    // as it is under every other code, so that older files keep working.
    bool utf8 = false;
    if (outcodeof(settings.kcode).utf8) {
        utf8 = isutf8(f);
        f.rewind();
        if (utf8) {
            char bom[3];
            if (f.read(bom, 3) != 3 || std::memcmp(bom, "\xEF\xBB\xBF", 3) != 0) f.rewind();
        }
    }
    // Each line of the file counts once, however long: one whose entry runs
    // on past what was read of it is one error (what follows a tab after
    // the text, a comment, may run on).
    char line[piecesize];
    int lineno = 0, errors = 0;
    bool whole = true;
    while (readline(f, line, sizeof line, whole)) {
        if (lineno < INT_MAX) lineno++;
        size_t n = std::strlen(line);
        if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') {
            line[n - 2] = '\n';
            line[n - 1] = 0;
        }
        if (line[0] == 0 || line[0] == '\n' || line[0] == ';') continue;
        char *sep = std::strpbrk(line, " \t");
        bool cut = false;
        if (sep) {
            char *end = std::strpbrk(sep + 1, "\t\n");
            if (end)
                *end = 0;
            else
                cut = !whole;
        }
        if (!sep || cut || setentry(line, utf8) != 0) {
            to.failf("%s: 外字ファイル %s の%d行めにエラーがあります\n", progname,
                     dispname(name).c_str(), lineno);
            errors++;
        }
    }
    return errors ? -1 : 0;
}

int dumpgaiji() {
    putmsg("《外字表》\n");
    for (int l = 0xF0; l <= 0xF8; l++)
        for (int t = 0x40; t <= 0xFF; t++) {
            const int i = (l - 0xF0) * gaijicols + (t - 0x40);
            if (!gaijitab[i]) continue;
            if (gaijiutf8[i]) {
                // A text read as UTF-8, shown as it was written.
                putmsgf("%02x%02x\t", l, t);
                putasis(gaijitab[i]->c_str());
                putmsg("\n");
            } else {
                putmsgf("%02x%02x\t%s\n", l, t, gaijitab[i]->c_str());
            }
        }
    putmsg("\n");
    return 0;
}
