// The printed form of the results: headings, entries, reference lines and
// lists as the program prints them, each the moment it is handed over, so
// that the readers' own messages fall between them where they always have.
#include "commands/results.h"

#include "base/catalogue.h"
#include "files/dhlinkformat.h"
#include "text/codes.h"
#include "text/output.h"
#include "text/searchkey.h"

namespace {

// The same value as the default width of columns, so the headwords of headline stand under their
// column heading.
constexpr int headwidth = lstheadsize;

const char *matchname(int kind) {
    static const char *const names[] = {"完全一致", "前方一致", "後方一致", "パターン一致",
                                        "全文検索"};
    return kind >= matchexact && kind <= matchtext ? names[kind] : "";
}

// The kanji search's heading, each criterion printed as a message of its own.
void kanjiheading(const resultheading &h) {
    putmsg("《データ=漢字「言丸」");
    if (h.key) {
        if (h.iskanji)
            putmsgf(", 漢字=%s", h.key);
        else
            putmsgf(", 音訓=%s, 条件=%s", h.key, matchname(h.match));
    }
    if (h.strokes > 0) putmsgf(", 総画数=%d", h.strokes);
    if (h.radicalstrokes > 0) putmsgf(", 部首画数=%d", h.radicalstrokes);
    if (h.radical > 0) putmsgf(", 部首名=%s", h.bushuname);
    putmsg("》\n\n");
}

// The note line before the results of another form than the term's:
// 《term → tried → base：reason・reason》, the tried spelling when one was
// tried, the base and the reasons when it is a base form (a base of no
// reason at all without the colon).
void putnote(std::string_view term, std::string_view tried, std::string_view base,
             const std::vector<inflreason> *reasons) {
    std::string line = "《";
    line += term;
    if (!tried.empty()) {
        line += " → ";
        line += tried;
    }
    if (reasons) {
        line += " → ";
        line += base;
        for (size_t i = 0; i < reasons->size(); i++) {
            line += i == 0 ? "：" : "・";
            line += reasonnote((*reasons)[i]);
        }
    }
    line += "》\n";
    putmsg(line.c_str());
}

} // namespace

void printwriter::refused() {
    usage();
}

void printwriter::heading(const resultheading &h) {
    if (!verbose_) return;
    switch (h.op) {
    case resultop::search: {
        const char *tail = h.mode == resultmode::keys    ? ", 処理=検索キー一覧"
                           : h.mode == resultmode::heads ? ", 処理=見出し一覧"
                                                         : "";
        putmsgf("《データ=%s, インデックス=%s, 条件=%s, 検索語=%s%s》\n\n", h.data, h.index,
                matchname(h.match), h.key, tail);
        break;
    }
    case resultop::keylist:
        putmsgf("《データ=%s, インデックス=%s, 処理=検索キー一覧》\n\n", h.data, h.index);
        break;
    case resultop::headlist:
        putmsgf("《データ=%s, インデックス=%s, 処理=見出し一覧》\n\n", h.data, h.index);
        break;
    case resultop::position:
        putmsgf("《データ=%s, 処理=ページ表示, 位置=%s》\n\n", h.data, h.key);
        break;
    case resultop::fulltext:
        putmsgf("《データ=%s, 処理=本文データ表示》\n\n", h.data);
        break;
    case resultop::radicals:
        putmsgf("《データ=%s, インデックス=%s, 処理=部首一覧》\n\n", h.data, h.index);
        break;
    case resultop::kanji:
        kanjiheading(h);
        break;
    case resultop::scan: {
        // The text may be longer than a message's buffer.
        putmsgf("《データ=%s, インデックス=%s, 処理=文中の語, 文=", h.data, h.index);
        putmsg(h.key);
        putmsg("》\n\n");
        break;
    }
    }
}

void printwriter::columns(resultcols c, int width) {
    switch (c) {
    case resultcols::keys:
        putmsg("検索キー (候補数)\n");
        break;
    case resultcols::heads:
        putmsgf("%-*s\t%s\n", width, "見出し", "ページ位置");
        break;
    case resultcols::radicals:
        putmsgf("%-*s\t%s\n", width, "見出し", "部首番号");
        break;
    }
}

void printwriter::entry(const resultentry &e) {
    if (e.text) {
        puttext(e.text);
    } else {
        std::string text;
        storedtext(e.stored, text);
        puttext(text.c_str());
    }
    kputc('\n');
}

// The located path is in the output code; it prints as typed.
void printwriter::link(int mark, const std::string &path) {
    putmsgf("%c%c: %s\n", linkmarklead, mark, dispname(path.c_str()).c_str());
}

void printwriter::linksdone(int count) {
    if (count > 0) kputc('\n');
}

void printwriter::keyline(const char *key, long count) {
    putmsgf("%s (%ld)\n", key, count);
}

// The headword padded to the column; a field without a NUL gives its 42
// bytes and nothing beyond.
void printwriter::headline(std::string_view head, long page, long offset, bool kanjiform) {
    const int len = static_cast<int>(head.size());
    if (kanjiform)
        putmsgf("%-*.*s\t-m2 %ld.0\n", headwidth, len, head.data(), page);
    else
        putmsgf("%-*.*s\t%ld.%ld\n", headwidth, len, head.data(), page, offset);
}

void printwriter::radicalline(std::string_view label, long number) {
    putmsgf("%-.*s\t.%ld\n", static_cast<int>(label.size()), label.data(), number);
}

void printwriter::basebegin(const resultbase &b) {
    putnote(b.term, b.tried, b.base, b.reasons);
}

void printwriter::wordbegin(const resultword &w) {
    putnote(w.text, {}, w.base, w.reasons);
}

void printwriter::closing(uint64_t count, bool blank) {
    if (blank) kputc('\n');
    if (verbose_) putmsgf("%ld件の結果が表示されました\n\n", static_cast<long>(count));
}

void printwriter::failure(const char *msg) {
    putmsg(msg);
}
