// Options: the words of KOTOMARU and the command line applied to settings,
// the long options, the -m and -i lists, the usage text and the version.
#include "driver/options.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/settings.h"
#include "base/status.h"
#include "base/sysio.h"
#include "text/codes.h"
#include "text/output.h"

namespace {
// The build's own version, as the driver has it from the build system.
const char *buildversion = "unknown";

bool isdigitc(char c) {
    return c >= '0' && c <= '9';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The decimal number at *p (digits up to the first non-digit), saturating at
// optnummax so that no digit string overflows; *p is left behind the digits.
long readnum(const char *&p) {
    long v = 0;
    for (; isdigitc(*p); p++)
        v = std::min(optnummax, v * 10 + (*p - '0'));
    return v;
}

int16_t to16(long v) {
    return static_cast<int16_t>(std::min(v, 32767L));
}

[[noreturn]] void menulist() {
    printmenulist();
    progexit(exitusage);
}

[[noreturn]] void idxlist(std::string_view prefix) {
    printidxlist(prefix);
    progexit(exitusage);
}

void selectmenu(std::string_view v) {
    for (int i = 0; i < menucount; i++)
        if (v == menutab[i].id) {
            settings.datno = static_cast<int16_t>(i);
            return;
        }
    menulist();
}

void selectidx(std::string_view v) {
    for (int i = 0; i < idxcount; i++)
        if (v == idxtab[i].id) {
            settings.idxno = static_cast<int16_t>(i);
            return;
        }
    idxlist(v);
}

// Whether s ends in the second byte of a two-byte Shift-JIS character: the
// 0x5C of 表 or ソ is no '\'.
bool endsinpair(std::string_view s) {
    size_t i = 0, last = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        last = i;
        i += (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
    }
    return last + 2 == s.size() && i == s.size();
}

// -d: items separated by ';' or ',', empty ones skipped, one trailing '/'
// or '\' taken off each (in Shift-JIS, not the end of a character).
int setdicpath(const char *v) {
    if (!*v) return -1;
    std::vector<std::string> list;
    std::string_view rest = v;
    while (!rest.empty()) {
        size_t n = rest.find_first_of(";,");
        std::string_view item = rest.substr(0, n);
        rest = n == std::string_view::npos ? std::string_view() : rest.substr(n + 1);
        if (item.empty()) continue;
        const bool pair = outcodeof(settings.kcode).lowtrail && endsinpair(item);
        if (item.back() == '/' || (item.back() == '\\' && !pair)) item.remove_suffix(1);
        list.emplace_back(item);
    }
    settings.dicpath = std::move(list);
    return 0;
}

// -z: the letter, and for d and i a page range first[-last].
int setdebug(const char *v) {
    if (!*v) {
        settings.debug = '0';
        return 0;
    }
    char letter = lower(*v++);
    if (letter == 'd' || letter == 'i') {
        if (!isdigitc(*v)) return -1;
        long first = readnum(v), last = first;
        if (v[0] == '-' && isdigitc(v[1])) {
            v++;
            last = readnum(v);
            if (last < first) return -1;
        }
        settings.startpage = to16(first);
        settings.endpage = to16(last);
    }
    settings.debug = letter;
    return 0;
}

// The code a -c letter chooses, or -1 for none.
int codeofletter(char c) {
    const outcode *o = outcodeofletter(c);
    return o ? o->code : -1;
}

// Whether arg is a bare -d or -g, whose value is the next argument.
bool valuenext(const char *arg) {
    const char l = lower(arg[1]);
    return (l == 'd' || l == 'g') && !arg[2];
}

// The words of KOTOMARU's value, split at blanks and tabs.
std::vector<std::string> envwords(const char *env) {
    std::vector<std::string> words;
    std::string_view rest = env;
    while (true) {
        size_t b = rest.find_first_not_of(" \t");
        if (b == std::string_view::npos) break;
        rest.remove_prefix(b);
        size_t e = rest.find_first_of(" \t");
        words.emplace_back(rest.substr(0, e));
        rest = e == std::string_view::npos ? std::string_view() : rest.substr(e);
    }
    return words;
}

// Where an argument comes from: some long options are actions of the
// command line only.
enum argsource { fromcmdline, fromenv };

// Long options: the home of whatever the single letters lack. Each is
// "--name", or "--name=value" / "--name value" when it takes a value; its
// row holds its line of --help too.
struct longopt {
    const char *name;
    // What the value is, as --help names it ("<形式>"); null: it takes none.
    const char *value;
    bool cmdlineonly;
    int (*apply)(const char *value); // value: null when it takes none
    const char *help;
    // The value may be left out ("--name" alone); when given, it follows
    // the sign.
    bool optional = false;
};

int longhelp(const char *);

int longversion(const char *) {
    printversion();
    progexit(exitok);
}

// An option that only sets its flag of the settings.
template <bool settingsrec::*flag> int longflag(const char *) {
    settings.*flag = true;
    return 0;
}

// --export alone: JSON Lines on standard output; --export=FORMAT: the
// format's files, at --output. The last one given counts.
int longexport(const char *format) {
    settings.json = settings.exportall = !format;
    if (format)
        settings.exportformat = std::string(format);
    else
        settings.exportformat.reset();
    return 0;
}

int longoutput(const char *path) {
    if (!*path) return -1;
    settings.exportpath = std::string(path);
    return 0;
}

constexpr longopt longopts[] = {
    {"json", nullptr, false, longflag<&settingsrec::json>, "結果をJSON Lines (UTF-8) で出力する"},
    {"export", "<形式>", false, longexport,
     "本文全体をJSON Linesで出力する (-mと組み合わせて使う)。形式 (yomitan, stardict, dictd) "
     "を付けると--outputにその形式で書き出す",
     true},
    {"output", "<パス>", true, longoutput,
     "--export=<形式>の書き出し先 (yomitanはファイル、stardictとdictdはディレクトリ)"},
    {"common-first", nullptr, false, longflag<&settingsrec::commonfirst>,
     "同じ読みの語のうち常用語を先に示す"},
    {"deinflect", nullptr, false, longflag<&settingsrec::deinflect>,
     "活用した語をその基本形でも検索する (ローマ字の長音と大文字も補う)"},
    {"scan", nullptr, false, longflag<&settingsrec::scan>,
     "検索指定を文として読み、文中の語を検索する"},
    {"build-spelling", nullptr, true, longflag<&settingsrec::mkspell>,
     "表記インデックスファイルを作成する"},
    {"build-fulltext", nullptr, true, longflag<&settingsrec::mkfulltext>,
     "全文インデックスファイルを作成する"},
    {"text", nullptr, false, longflag<&settingsrec::fulltext>,
     "検索語で本文を全文検索する (-m2で漢字「言丸」)"},
    {"help", nullptr, true, longhelp, "この使用法を表示する"},
    {"version", nullptr, true, longversion, "バージョンを表示する"},
};

// --help: the usage text, then the options it does not name, a line each.
int longhelp(const char *) {
    printusage();
    putmsg("その他のオプション:\n");
    putmsg(
        "    -c<コード>: 出力と検索指定の漢字コードを指定する (e:EUC s:Shift-JIS u:UTF-8 j:JIS)\n");
    for (const longopt &o : longopts)
        putmsgf("    --%s%s%s%s%s: %s\n", o.name, o.optional ? "[" : "", o.value ? "=" : "",
                o.value ? o.value : "", o.optional ? "]" : "", o.help);
    progexit(exitok);
}

int applylong(const char *arg, const char *next, int &used, argsource from) {
    std::string_view body = arg + 2;
    const size_t eq = body.find('=');
    const std::string_view name = body.substr(0, eq);
    for (const longopt &o : longopts) {
        if (name != o.name) continue;
        if (o.cmdlineonly && from != fromcmdline) return -1;
        if (!o.value) return eq == std::string_view::npos ? o.apply(nullptr) : -1;
        if (eq != std::string_view::npos) return o.apply(arg + 2 + eq + 1);
        if (o.optional) return o.apply(nullptr);
        if (!next) return -1;
        used = 2;
        return o.apply(next);
    }
    // On the command line as an unknown letter does; a word of KOTOMARU is
    // refused with its message first.
    if (from == fromenv) return -1;
    usage();
}

int applyopt(const char *arg, const char *next, int &used, argsource from) {
    used = 1;
    if (arg[0] != '-') return -1;
    if (arg[1] == '-') return applylong(arg, next, used, from);
    const char *v = arg[1] ? arg + 2 : arg + 1;
    // "-d DIR" and "-g FILE": with nothing behind the letter, the value is
    // the next argument, when there is one.
    auto valueornext = [&]() {
        if (!valuenext(arg) || !next) return v;
        used = 2;
        return next;
    };
    switch (lower(arg[1])) {
    case 'b':
        settings.bushuonly = true;
        return 0;
    case 'c': {
        const int code = codeofletter(*v);
        if (code < 0) return -1;
        settings.kcode = static_cast<int16_t>(code);
        if (outcodeof(settings.kcode).escapes && v[1] && v[2]) {
            settings.kanjiin = v[1];
            settings.kanjiout = v[2];
        }
        return 0;
    }
    case 'd':
        return setdicpath(valueornext());
    case 'f':
        settings.mkrevidx = true;
        settings.mkrevstep = to16(readnum(v));
        return 0;
    case 'g':
        v = valueornext();
        if (!*v) return -1;
        settings.gaijifile = std::string(v);
        return 0;
    case 'i':
        selectidx(v);
        return 0;
    case 'l':
        settings.listonly = true;
        return 0;
    case 'm':
        selectmenu(v);
        return 0;
    case 'p':
        settings.printall = true;
        return 0;
    case 'r':
        settings.idxonly = settings.revidx = settings.listonly = true;
        return 0;
    case 'v':
        settings.verbose = true;
        return 0;
    case 'w':
        if (!isdigitc(*v)) return -1;
        settings.width = to16(readnum(v));
        return 0;
    case 'x':
        settings.idxonly = true;
        settings.revidx = false;
        return 0;
    case 'z':
        return setdebug(v);
    default:
        if (from == fromenv) return -1; // as applylong
        usage();
    }
}

int parsefrom(const char *arg, const char *next, int &used, argsource from) {
    used = 1;
    if (!arg) return -1;
    try {
        return applyopt(arg, next, used, from);
    } catch (const std::bad_alloc &) {
        return -1; // no memory for the value: as good as malformed
    }
}
} // namespace

int parseopt(const char *arg) {
    int used = 1;
    return parsefrom(arg, nullptr, used, fromcmdline);
}

int parseoptnext(const char *arg, const char *next, int &used) {
    return parsefrom(arg, next, used, fromcmdline);
}

int envopts() {
    const char *env = sysgetenv("KOTOMARU");
    if (!env) return 0;
    try {
        const std::vector<std::string> words = envwords(env);
        for (size_t i = 0; i < words.size(); i++) {
            const char *next = i + 1 < words.size() ? words[i + 1].c_str() : nullptr;
            int used = 1;
            if (parsefrom(words[i].c_str(), next, used, fromenv) != 0) {
                putmsgf("%s: 環境変数 KOTOMARU にエラーがあります(%s)\n", progname,
                        dispname(words[i].c_str()).c_str());
                return -1;
            }
            i += static_cast<size_t>(used - 1);
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
}

int16_t runcode(int16_t kcode, bool json, bool reportorbuild) {
    return json && !reportorbuild ? int16_t(kcodeutf8) : kcode;
}

int16_t optcode(int16_t kcode, int argc, char **argv) {
    std::vector<std::string> words;
    try {
        if (const char *env = sysgetenv("KOTOMARU")) words = envwords(env);
        for (int i = 1; i < argc && argv[i][0] == '-' && argv[i][1]; i++) {
            words.emplace_back(argv[i]);
            if (valuenext(argv[i]) && i + 1 < argc) i++; // its value, whatever it is
        }
    } catch (const std::bad_alloc &) {
        return kcode; // the options then fail as they are applied
    }
    bool json = false, reportorbuild = false;
    for (const std::string &w : words) {
        if (w == "--json" || w == "--export" || w.starts_with("--export=")) json = true;
        if (w.size() < 2 || w[0] != '-' || w[1] == '-') continue;
        const char l = lower(w[1]);
        if (l == 'c' && codeofletter(w[2]) >= 0) kcode = static_cast<int16_t>(codeofletter(w[2]));
        if (l == 'z' || l == 'f') reportorbuild = true;
    }
    return runcode(kcode, json, reportorbuild);
}

void printmenulist() {
    putmsg("《メニュー一覧》\n");
    for (const menurow &r : menutab)
        putmsgf("  -m%-6s%s\n", r.id, r.title);
    putmsg("\n");
}

// The rows whose id begins with prefix, or all of them when none does.
void printidxlist(std::string_view prefix) {
    int matches = 0;
    for (const idxrow &r : idxtab)
        if (std::string_view(r.id).starts_with(prefix)) matches++;
    putmsg("《検索インデックス一覧》\n");
    for (const idxrow &r : idxtab)
        if (matches == 0 || std::string_view(r.id).starts_with(prefix))
            putmsgf("  -i%-6s%s\n", r.id, r.title);
    putmsg("\n");
}

void setbuildversion(const char *v) {
    buildversion = v ? v : "";
}

void printversion() {
    putmsgf("%s %s (%s)\n", progname, progversion, progdate);
    putmsgf("build %s\n", buildversion);
}

void printusage() {
    putmsgf("霧笛館言丸CD-ROM検索ユーティリティー Ver.%s (%s)\n", progversion, progdate);
    putmsg("    Copyright (C) 1998 the kotomaru developers\n");
    putmsg("\n");
    putmsgf("使用法: %s -d<辞書パス>[,<辞書パス>...] [-g<外字ファイル>]\n", progname);
    putmsg("\t\t[-m<種別>] [-i<種別>] [-x] [-r] [-l] [-p] [-b] [-v]\n");
    putmsg("\t\t[-w<桁数>] [-f<ステップ>] [検索指定 ...]\n");
    putmsg("オプション:\n");
    putmsg("    -d: 辞書検索パスを指定する\n");
    putmsg("    -g: 外字ファイル名を指定する\n");
    putmsgf("    -m<種別>: メニューを指定する (%s -mで一覧を表示)\n", progname);
    putmsgf("    -i<種別>: 本文検索インデックスを指定する (%s -iで一覧を表示)\n", progname);
    putmsg("    -x/-r: 前方/後方検索キー一覧の表示 (-iと組み合わせて使う)\n");
    putmsg("    -l: 見出し一覧の表示 (-iと組み合わせて使う)\n");
    putmsg("    -p: 本文データ全体の表示 (-mと組み合わせて使う)\n");
    putmsg("    -b: 部首一覧の表示\n");
    putmsg("    -v: 詳細表示\n");
    putmsg("    -w<桁数>: 出力行幅 (0:改行なし(標準))\n");
    putmsg("    -f[<ステップ>]: 後方一致インデックスファイルを作成する\n");
    if (settings.verbose || settings.debug) {
        putmsg("    -z: デバッグ情報\n");
        putmsg("        -zp: 内部パラメーター設定を表示する\n");
        putmsg("        -zg: 外字データをダンプする\n");
        putmsg("        -zh: 各ファイルヘッダーを表示する\n");
        putmsg("        -zd<開始>[-<終了>]: DATファイルの指定ページをダンプする\n");
        putmsg("        -zi<開始>[-<終了>]: INFファイルの指定ページをダンプする\n");
    }
    putmsg("検索指定:\n");
    putmsg("    <文字列>: 完全一致, <文字列>*: 前方一致, *<文字列>: 後方一致\n");
    putmsg("    <ページ>.<オフセット>: 見出し一覧の出力結果から表示\n");
    putmsg("    (<音訓>|<漢字>)/<総画数>/(<部首画数>|<部首名>|.<部首番号>): 漢字検索(-m2)\n");
}
