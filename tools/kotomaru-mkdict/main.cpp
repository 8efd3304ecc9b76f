// kotomaru-mkdict: compiles dictionary sources (the plain-text source
// format, EDICT, KANJIDIC) into a directory laid out like the disc, for
// kotomaru to search.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/wfile.h"
#include "diag.h"
#include "import.h"
#include "layout.h"
#include "outdir.h"
#include "source.h"

namespace {

// Turns the command line into one dictionary directory, and treats the run as all or nothing.
// main() collects the options and an ordered list of inputs, then reads each input into a single
// shared dictionary. Only when all inputs are read and no error is counted does layout() turn that
// dictionary into files in memory. These go through an outdir, which holds them under a temporary
// name until commit() puts them at the requested path. Exit status 1 stands for faults in the
// content, 2 for bad usage, input, output or an interruption.
const char usagetext[] =
    "usage: kotomaru-mkdict -o DIR [options] [SOURCE...]\n"
    "Compiles dictionary sources into DIR (data/, index/, list/, multim/) for kotomaru -d DIR.\n"
    "  -o DIR           the dictionary directory to write; it appears only when complete\n"
    "  --force          replace DIR if it exists\n"
    "  --suffix         also write the suffix-match indexes (index/db110000.idx,\n"
    "                   and index/db710000.idx with list/d710000.lst for katakana words)\n"
    "  --edict FILE     import an EDICT file (EUC-JP)\n"
    "  --kanjidic FILE  import a KANJIDIC file (EUC-JP)\n"
    "  -q               no progress lines\n"
    "SOURCE files are in the source format of docs/source-format.md (UTF-8).\n"
    "Exit status: 0 written, 1 errors in the sources (nothing written), 2 bad usage or\n"
    "a file that cannot be read or written.\n";

[[noreturn]] void usage(const char *why) {
    if (why) std::fprintf(stderr, "%s: %s\n", toolname, why);
    std::fputs(usagetext, stderr);
    std::exit(2);
}

struct input {
    enum { source, edict, kanjidic } kind;
    std::string path;
};

} // namespace

int main(int argc, char **argv) {
    std::string out;
    bool force = false;
    layoutopts opts;
    std::vector<input> inputs;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            // Advances i past the value, so the option loop does not read it again as an option or
            // a source. The value is taken as it stands, even when it starts with a dash.
            if (i + 1 >= argc) usage((a + " needs a value").c_str());
            return argv[++i];
        };
        if (a == "-o")
            out = value();
        else if (a == "--force")
            force = true;
        else if (a == "--suffix")
            opts.suffix = true;
        else if (a == "--edict")
            inputs.push_back({input::edict, value()});
        else if (a == "--kanjidic")
            inputs.push_back({input::kanjidic, value()});
        else if (a == "-q")
            diag.quiet = true;
        else if (a == "-h" || a == "--help") {
            std::fputs(usagetext, stdout);
            return 0;
        } else if (a.size() > 1 && a[0] == '-')
            usage(("unknown option " + a).c_str());
        else
            inputs.push_back({input::source, a});
    }
    if (out.empty()) usage("no output directory (-o DIR)");
    if (inputs.empty()) usage("nothing to compile");
    // An early check, to refuse before any compiling is done; commit() tests the name again, since
    // it may be taken in the meantime.
    if (!force && exists(out)) {
        fatal("%s exists (give --force to replace it)", out.c_str());
        return 2;
    }
    catchsignals();
    // A file beyond the size limit is a write that fails with its message,
    // and the temporary directory goes, instead of the signal ending the run.
    ignorefsize();

    dictionary d;
    for (const input &in : inputs) {
        bool ok = in.kind == input::source  ? readsource(in.path, d)
                  : in.kind == input::edict ? importedict(in.path, d)
                                            : importkanjidic(in.path, d);
        // Tested before ok, so that a reader stopped by a signal is reported as interrupted and
        // not as a plain failure.
        if (interrupted()) {
            fatal("interrupted; nothing written");
            return 2;
        }
        if (!ok) return 2;
        // One imported file is enough to leave out the headword data for the whole output,
        // whatever the order of the inputs.
        if (in.kind != input::source) opts.headdata = false;
    }
    // Errors counted in diag are looked at only after the last input, so one run can report those
    // of several sources.
    if (diag.errors > 0) {
        fatal("%ld error%s; nothing written", diag.errors, diag.errors == 1 ? "" : "s");
        return 1;
    }
    addcolophon(d);
    if (d.main.empty() && d.kanji.empty() && d.front.empty()) {
        fatal("the sources hold no entries; nothing written");
        return 1;
    }

    layoutout files;
    if (!layout(d, opts, files)) {
        if (interrupted()) fatal("interrupted; nothing written");
        return 2;
    }
    // From here on, leave main by returning: the destructor of dir removes the temporary
    // directory, and std::exit would skip it.
    outdir dir;
    if (!dir.begin(out)) {
        fatal("cannot create a directory beside %s: %s", out.c_str(), std::strerror(errno));
        return 2;
    }
    std::string where;
    for (const auto &[rel, bytes] : files.files) {
        // An interruption counts as a failed write even when the write itself succeeded, so the
        // loop stops at the next file boundary.
        if (!dir.write(rel, bytes, &where) || interrupted()) {
            fatal("cannot write %s: %s", where.c_str(),
                  interrupted() ? "interrupted" : std::strerror(errno));
            return 2;
        }
    }
    for (const auto &[rel, from] : files.media) {
        if (!dir.copy(from, rel, &where) || interrupted()) {
            fatal("cannot copy the media file %s: %s", where.c_str(),
                  interrupted() ? "interrupted" : std::strerror(errno));
            return 2;
        }
    }
    std::string why;
    if (!dir.commit(force, &why)) {
        fatal("%s; nothing written", why.c_str());
        return 2;
    }
    progressdone("wrote %s: %zu entries on %ld pages, %zu kanji, %zu files", out.c_str(),
                 d.main.size(), files.mainpages, d.kanji.size(),
                 files.files.size() + files.media.size());
    return 0;
}
