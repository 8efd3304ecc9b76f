// Options: the words of KOTOMARU and the command line applied to settings,
// the -m and -i lists, and the usage text.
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
#include "text/output.h"
#include "text/utf8.h"

namespace {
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
    putmsg("《メニュー一覧》\n");
    for (const menurow &r : menutab)
        putmsgf("  -m%-6s%s\n", r.id, r.title);
    putmsg("\n");
    progexit(1);
}

// The rows whose id begins with prefix, or all of them when none does.
[[noreturn]] void idxlist(std::string_view prefix, int matches) {
    putmsg("《検索インデックス一覧》\n");
    for (const idxrow &r : idxtab)
        if (matches == 0 || std::string_view(r.id).starts_with(prefix))
            putmsgf("  -i%-6s%s\n", r.id, r.title);
    putmsg("\n");
    progexit(1);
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
    int matches = 0;
    for (int i = 0; i < idxcount; i++) {
        std::string_view id = idxtab[i].id;
        if (v == id) {
            settings.idxno = static_cast<int16_t>(i);
            return;
        }
        if (id.starts_with(v)) matches++;
    }
    idxlist(v, matches);
}

// -d: items separated by ';' or ',', empty ones skipped, one trailing '/'
// or '\' taken off each.
int setdicpath(const char *v) {
    if (!*v) return -1;
    std::vector<std::string> list;
    std::string_view rest = v;
    while (!rest.empty()) {
        size_t n = rest.find_first_of(";,");
        std::string_view item = rest.substr(0, n);
        rest = n == std::string_view::npos ? std::string_view() : rest.substr(n + 1);
        if (item.empty()) continue;
        if (item.back() == '/' || item.back() == '\\') item.remove_suffix(1);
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

int applyopt(const char *arg) {
    if (arg[0] != '-') return -1;
    const char *v = arg[1] ? arg + 2 : arg + 1;
    switch (lower(arg[1])) {
    case 'b':
        settings.bushuonly = true;
        return 0;
    case 'c':
        switch (lower(*v)) {
        case 'e':
            settings.kcode = kcodeeuc;
            return 0;
        case 's':
            settings.kcode = kcodesjis;
            return 0;
        case 'u':
            settings.kcode = kcodeutf8;
            return 0;
        case 'j':
            settings.kcode = kcodejis;
            if (v[1] && v[2]) {
                settings.kanjiin = v[1];
                settings.kanjiout = v[2];
            }
            return 0;
        default:
            return -1;
        }
    case 'd':
        return setdicpath(v);
    case 'f':
        settings.mkrevidx = true;
        settings.mkrevstep = to16(readnum(v));
        return 0;
    case 'g':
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
    case '-':
        // Long options, for what the single letters have no room for.
        if (std::strcmp(v, "json") == 0) {
            settings.json = true;
            return 0;
        }
        if (std::strcmp(v, "export") == 0) {
            settings.json = settings.exportall = true;
            return 0;
        }
        usage();
    default:
        usage();
    }
}
} // namespace

int parseopt(const char *arg) {
    if (!arg) return -1;
    try {
        return applyopt(arg);
    } catch (const std::bad_alloc &) {
        return -1; // no memory for the value: as good as malformed
    }
}

int envopts() {
    const char *env = std::getenv("KOTOMARU");
    if (!env) return 0;
    try {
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
        for (const std::string &w : words)
            if (parseopt(w.c_str()) != 0) {
                putmsgf("%s: 環境変数 KOTOMARU にエラーがあります(%s)\n", progname,
                        dispname(w.c_str()).c_str());
                return -1;
            }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return 0;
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
