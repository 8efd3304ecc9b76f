// Fuzz harness bodies of the text parsers: the dictionary compiler's source
// format and its EDICT and KANJIDIC importers (followed by the layout and a
// reading of what the compiler would write), and the options of KOTOMARU and
// the command line.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/settings.h"
#include "commands/params.h"
#include "driver/options.h"
#include "files/idx.h"
#include "files/readers.h"
#include "harness.h"
#include "kotomaru-mkdict/diag.h"
#include "kotomaru-mkdict/import.h"
#include "kotomaru-mkdict/layout.h"
#include "kotomaru-mkdict/outdir.h"
#include "kotomaru-mkdict/source.h"
#include "text/output.h"

namespace {

// The compiler reports every bad line on standard error. While it runs, the
// C library's stderr points at /dev/null; the sanitizers and libFuzzer write
// to descriptor 2 (libFuzzer through the stream it took at start-up), so
// their reports still show.
class quietstderr {
  public:
    quietstderr() : saved_(stderr) {
        static FILE *null = std::fopen("/dev/null", "w");
        if (null) stderr = null;
    }
    ~quietstderr() { stderr = saved_; }
    quietstderr(const quietstderr &) = delete;
    quietstderr &operator=(const quietstderr &) = delete;

  private:
    FILE *saved_;
};

// Media files beside the sources (@media media), so that links find files.
void writesourcemedia() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string dir = scratchdir() + "/media";
    ::mkdir(dir.c_str(), 0755);
    for (const char *f : {"ABCD.fif", "ABCD.mov", "maru.fif", "x.mov"})
        savefile((dir + "/" + f).c_str(), "x");
}

enum class compinput { source, edict, kanjidic };

bool readinput(compinput kind, const std::string &path, dictionary &d) {
    switch (kind) {
    case compinput::source:
        return readsource(path, d);
    case compinput::edict:
        return importedict(path, d);
    case compinput::kanjidic:
        return importkanjidic(path, d);
    }
    return false;
}

// The kind of reader that opens a file the compiler wrote, by its place.
const readerkind *kindat(const std::string &rel) {
    const kanjirow &k = kanjitab;
    std::string name = rel.substr(rel.rfind('/') + 1);
    if (name == k.strokeidxname || name == k.bushuidxname) return readerkindof("dn");
    if (name == k.bushusls1name || name == k.bushusls2name) return readerkindof("sls");
    std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "tbl") return readerkindof("dhlink");
    return readerkindof(ext.c_str());
}

// Every entry of a kind (the first few) is found in its reading index under
// each of its reading keys, cut to the key field as the layout cuts them.
template <class entries>
void findreadings(const std::string &index, const entries &es, const layoutopts &o) {
    if (es.empty()) return;
    readerset rs;
    if (idxopen(rs.idx, index.c_str()) != 0) fault("compiler: the reading index does not open");
    numlist l;
    for (size_t i = 0; i < es.size() && i < 16; i++)
        for (const std::string &key : es[i].readkeys)
            if (idxfind(rs.idx, key.substr(0, o.geom.keysize).c_str(), l) != 0 || l.empty())
                fault("compiler: an entry is not found under its reading");
    idxclose(rs.idx);
}

// The main-text entries on their way to the layout, the first few kept for
// findreadings.
struct keepfirst final : mainsink {
    explicit keepfirst(layout &l) : to(l) {}
    void add(mainentry &&e) override {
        if (first.size() < 16) first.push_back(e);
        to.add(std::move(e));
    }
    layout &to;
    std::vector<mainentry> first;
};

// The files of a layout, written to root, opened with their readers (the
// media files are no files of the dictionary's kinds).
void readback(const std::string &root, const std::vector<mainentry> &main,
              const std::vector<kanjientry> &kanji, const layoutopts &o) {
    namespace fs = std::filesystem;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), root).string();
        if (rel.rfind("multim/", 0) == 0) continue;
        const readerkind *k = kindat(rel);
        if (!k) fault(("compiler: a file of no known kind: " + rel).c_str());
        readerset rs;
        if (k->open(rs, e.path().c_str()) != 0)
            fault(("compiler: a file it wrote does not open: " + rel).c_str());
        k->close(rs);
    }
    findreadings(root + "/" + makepath(nullptr, indexdir, idxtab[0].idxname), main, o);
    findreadings(root + "/" + makepath(nullptr, indexdir, kanjitab.idxname), kanji, o);
}

// One compiler run over the input as a file of that kind. Layout options
// are picked from the input's size: with and without the suffix indexes,
// index pages of 6 items, so that small inputs give deep trees, and the
// smallest memory budget.
void compile(compinput kind, const uint8_t *data, size_t size) {
    writesourcemedia();
    const char *name = kind == compinput::source  ? "src.txt"
                       : kind == compinput::edict ? "edict"
                                                  : "kanjidic";
    std::string path = writeinput(name, data, size);
    diag = diagstate{};
    diag.quiet = true;
    layoutopts o;
    o.suffix = size & 1;
    o.headdata = kind == compinput::source; // as the compiler lays out imports
    if (size & 2) o.geom.pageitems = 6;
    if (size & 4) o.budget = size_t(1) << 20;
    const std::string root = scratchdir() + "/mk";
    removetree(root);
    bool read, accepted, laid = false;
    std::vector<mainentry> first;
    std::vector<kanjientry> kanji;
    {
        outdir dir;
        std::string why;
        if (!dir.begin(root, &why)) fault(("compiler: " + why).c_str());
        layout lay(o, dir);
        keepfirst keep(lay);
        dictionary d;
        d.main = &keep;
        d.scratch = dir.scratch();
        d.sortbudget = importbudget(o);
        {
            quietstderr q;
            read = readinput(kind, path, d);
            accepted = read && diag.errors == 0;
            if (accepted) {
                addcolophon(d);
                accepted = d.mainentries > 0 || !d.kanji.empty() || !d.front.empty();
            }
            if (accepted) laid = lay.finish(d);
        }
        if (laid && !dir.commit(true, &why)) fault(("compiler: " + why).c_str());
        first = std::move(keep.first);
        kanji = std::move(d.kanji);
    }
    if (!read) fault("compiler: the input file could not be read");
    if (accepted && !laid) fault("compiler: the layout refused what the parser accepted");
    if (laid) readback(root, first, kanji, o);
    importreset();
    sourcereset();
    diag = diagstate{};
}

// How progexit ends a call in the options harness: by throwing, so that the
// parser's state unwinds and the harness goes on.
struct exitcall {
    int status;
};
[[noreturn]] void throwexit(int status) {
    throw exitcall{status};
}

// What no sequence of options can leave in settings.
void checksettings() {
    const settingsrec &s = settings;
    if (s.datno < 0 || s.datno >= menucount) fault("options: datno outside the menus");
    if (s.idxno < 0 || s.idxno >= idxcount) fault("options: idxno outside the indexes");
    if (s.kcode < kcodejis || s.kcode > kcodeutf8) fault("options: unknown kcode");
    if (!s.kanjiin || !s.kanjiout) fault("options: a NUL shift final");
    if (s.width < 0 || s.mkrevstep < 0 || s.startpage < 0 || s.endpage < s.startpage)
        fault("options: a negative number or a reversed page range");
    if (s.debug >= 'A' && s.debug <= 'Z') fault("options: a debug letter in upper case");
    if (s.gaijifile && s.gaijifile->empty()) fault("options: an empty external-character file");
    if (s.dicpath)
        for (const std::string &d : *s.dicpath)
            if (d.find_first_of(";,") != std::string::npos)
                fault("options: a dictionary path item holding a separator");
}

} // namespace

void fuzzsource(const uint8_t *data, size_t size) {
    compile(compinput::source, data, size);
}

void fuzzedict(const uint8_t *data, size_t size) {
    compile(compinput::edict, data, size);
}

void fuzzkanjidic(const uint8_t *data, size_t size) {
    compile(compinput::kanjidic, data, size);
}

void fuzzoptions(const uint8_t *data, size_t size) {
    std::vector<std::string> words;
    std::string_view in(reinterpret_cast<const char *>(data), size);
    while (!in.empty()) {
        size_t nul = in.find('\0');
        words.emplace_back(in.substr(0, nul));
        in = nul == std::string_view::npos ? std::string_view() : in.substr(nul + 1);
    }
    if (words.empty())
        ::unsetenv("KOTOMARU");
    else
        ::setenv("KOTOMARU", words[0].c_str(), 1);
    setusage(printusage);
    setexit(throwexit);
    try {
        // As the program takes them: the variable, then the options up to
        // the first search term.
        if (envopts() != 0) usage();
        for (size_t i = 1; i < words.size() && words[i][0] == '-'; i++)
            if (parseopt(words[i].c_str()) != 0) usage();
        checksettings();
        showparams();
        printusage();
    } catch (const exitcall &e) {
        // The usage text and the lists end with 1, --help and --version with 0.
        if (e.status != 1 && e.status != 0)
            fault("options: an exit with a status other than 0 or 1");
        checksettings();
    }
    setexit(nullptr);
    kflush();
    ::unsetenv("KOTOMARU");
    settingsreset();
}
