// The export in another program's format. The export's own walk
// (exporttext) hands every entry and its links to a result writer of this
// file's, which makes each one a record of files/exportrec.h in UTF-8 and
// hands it to the format's writer: its headwords from the headword line,
// its rules from the part-of-speech marks, its multimedia files from the
// links, its tags from the lists of the index rows that name it; a kanji
// dictionary's entry as a kanji record, read from its lines (and, where
// they lack them, from the kanji dictionary's stroke and radical indexes).
//
// What the walk says is wrong (an entry that cannot be read, a file that
// does not open) fails the export as a whole: the output would lack it,
// and an output is put in place only complete.
#include "commands/exportto.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "base/catalogue.h"
#include "base/fileio.h"
#include "base/wfile.h"
#include "commands/export.h"
#include "files/dhlinkformat.h"
#include "files/dn.h"
#include "files/exportrec.h"
#include "files/lst.h"
#include "files/sls.h"
#include "text/codes.h"
#include "text/output.h"

namespace {

using progressfn = void (*)(const char *what, uint64_t done, uint64_t total);

// Internal text in UTF-8.
std::string u8(std::string_view s) {
    std::string out;
    utf8text(out, s);
    return out;
}

// ---------------------------------------------------------------- tags

// The index rows whose lists give the entries their tags, and which part of
// the row's title names the tag: "小百科/文学" tags 文学, "ことわざ/一覧"
// ことわざ, "カタカナ" itself. A prefix ending in '.' takes every row of
// its group.
enum class tagpart { whole, group, item };
constexpr struct {
    const char *id;
    tagpart part;
} tagrows[] = {
    {"2.", tagpart::item},   // subjects
    {"4.", tagpart::item},   // season words
    {"5.0", tagpart::group}, // proverbs (5.1 shares its list)
    {"6.0", tagpart::group}, // four-character idioms (as 6.1 to 6.5)
    {"7", tagpart::whole},   // katakana headwords
    {"8", tagpart::whole},   // alphabetic headwords
};

bool istagrow(const idxrow &r, tagpart &part) {
    const std::string_view id = r.id;
    for (const auto &t : tagrows) {
        const std::string_view p = t.id;
        if (id == p || (p.back() == '.' && id.starts_with(p))) {
            part = t.part;
            return true;
        }
    }
    return false;
}

std::string tagnameof(const idxrow &r, tagpart part) {
    const std::string_view title = r.title;
    const size_t slash = title.find('/');
    if (part == tagpart::whole || slash == std::string_view::npos) return u8(title);
    return u8(part == tagpart::group ? title.substr(0, slash) : title.substr(slash + 1));
}

uint64_t poskey(textpos p) {
    return uint64_t(p.page) << 32 | p.offset;
}

// The tags of every text position that a tag row's list names, as bits of
// the rows (at most 32 of them), sorted by position.
class tagindex {
  public:
    // Reads the lists of the tag rows the dictionary has; false when one
    // that is there cannot be read (its reader has said why).
    bool load(session &s, std::vector<exporttag> &declared) {
        for (const idxrow &r : idxtab) {
            tagpart part;
            if (!istagrow(r, part) || names_.size() >= 32) continue;
            const path_t list = findfile(s.dirs(), listdir, r.lstname, &s.msgs());
            if (!list) continue;
            const uint32_t bit = uint32_t(1) << names_.size();
            const size_t before = pos_.size();
            termfiles files(s);
            if (files.lst(list->c_str()) != 0) return false;
            std::vector<lstrec> block(1024);
            for (uint32_t first = 1;; first += 1024) {
                const long got = lstblock(s.readers.lst, first, 1024, block.data());
                if (got < 0) return false;
                for (long i = 0; i < got; i++)
                    pos_.push_back({poskey(lstpos(block[size_t(i)])), bit});
                if (got < 1024) break;
            }
            if (pos_.size() == before) continue; // an empty list tags nothing
            names_.push_back(tagnameof(r, part));
            declared.push_back({names_.back(), "", u8(r.title)});
        }
        std::sort(pos_.begin(), pos_.end());
        // One element a position, with the bits of all its rows.
        size_t n = 0;
        for (size_t i = 0; i < pos_.size(); i++) {
            if (n && pos_[n - 1].first == pos_[i].first)
                pos_[n - 1].second |= pos_[i].second;
            else
                pos_[n++] = pos_[i];
        }
        pos_.resize(n);
        pos_.shrink_to_fit();
        return true;
    }
    void tagsof(textpos p, std::vector<std::string> &out) const {
        out.clear();
        const uint64_t k = poskey(p);
        auto it = std::lower_bound(pos_.begin(), pos_.end(), std::pair<uint64_t, uint32_t>{k, 0});
        if (it == pos_.end() || it->first != k) return;
        for (size_t b = 0; b < names_.size(); b++)
            if (it->second >> b & 1) out.push_back(names_[b]);
    }

  private:
    std::vector<std::string> names_;
    std::vector<std::pair<uint64_t, uint32_t>> pos_;
};

// ---------------------------------------------------------------- kanji

// The stroke count and radical of each kanji entry (by its page) as the
// kanji dictionary's indexes give them: the total-stroke index, the
// radicals' lists and the labels of the radical list.
struct kanjistats {
    std::map<uint32_t, int> strokes;
    std::map<uint32_t, std::string> radical; // the radical's character
};

// The label's first part: the radical itself ("山　やま" gives 山).
std::string radicalof(std::string_view label) {
    const std::string u = u8(label);
    return u.substr(0, u.find(u8("　")));
}

// Reads what of the indexes the dictionary has; false when a file that is
// there cannot be read (its reader has said why).
bool loadstats(session &s, kanjistats &st) {
    locatekanji(s.where(), s.paths);
    const located &at = s.paths;
    if (at.strokeidx && at.strokelst) {
        termfiles files(s);
        if (files.lst(pathptr(at.strokelst)) != 0 ||
            files.open(filekind::dn, pathptr(at.strokeidx)) != 0)
            return false;
        numlist list;
        lstrec rec;
        for (uint32_t n = 1, items = dnitems(s.readers.dn); n <= items; n++) {
            if (dnitem(s.readers.dn, n, list) != 0) continue;
            for (uint32_t e : list)
                if (lstread(s.readers.lst, e, rec) == 0) st.strokes[lstpos(rec).page] = int(n);
        }
    }
    if (!at.bushusls1 || !at.bushulst || !at.bushusls2) return true;
    std::vector<std::string> labels{""}; // by radical number, from 1
    {
        termfiles files(s);
        if (files.open(filekind::sls, pathptr(at.bushusls2)) != 0) return false;
        const uint32_t size = slslabelsize(s.readers.sls);
        std::vector<unsigned char> item;
        for (int flag = 0; slsnext(s.readers.sls, flag, item) == 0; flag = 1) {
            const char *label = reinterpret_cast<const char *>(item.data());
            labels.push_back(radicalof(
                {label, item.empty() ? 0 : strnlen(label, std::min<size_t>(size, item.size()))}));
        }
    }
    termfiles files(s);
    if (files.lst(pathptr(at.bushulst)) != 0 ||
        files.open(filekind::sls, pathptr(at.bushusls1)) != 0)
        return false;
    const uint64_t items = slsroom(s.readers.sls);
    numlist list;
    lstrec rec;
    for (uint32_t r = 1; r <= items && r < labels.size(); r++) {
        if (slsitem(s.readers.sls, r, list) != 0) continue;
        for (uint32_t e : list)
            if (lstread(s.readers.lst, e, rec) == 0) st.radical[lstpos(rec).page] = labels[r];
    }
    return true;
}

// The labels of a kanji entry's lines (a label, an ideographic space, its
// value), in UTF-8.
struct kanjilabels {
    std::string space = u8("　"), on = u8("音読み"), kun = u8("訓読み"), strokes = u8("総画数"),
                radical = u8("部首"), grade = u8("区分"), english = u8("英語"),
                names = u8("名乗り"), open = u8("（"), close = u8("）");
};

std::vector<std::string> split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= s.size();) {
        size_t next = s.find(sep, at);
        if (next == std::string_view::npos) next = s.size();
        if (next > at) out.emplace_back(s.substr(at, next - at));
        at = next + sep.size();
    }
    return out;
}

bool iskatakana(std::string_view r) {
    // U+30A0 to U+30FF: E3 82 A0 to E3 83 BF.
    if (r.size() < 3 || static_cast<unsigned char>(r[0]) != 0xE3) return false;
    const auto b = static_cast<unsigned char>(r[1]), c = static_cast<unsigned char>(r[2]);
    return (b == 0x82 && c >= 0xA0) || b == 0x83;
}

// A kanji entry's text (UTF-8) as its record: the kanji before the
// headword's brackets; the lines 音読み, 訓読み (okurigana in brackets
// written after a '.', as the format has them), 総画数, 部首 (its
// character), 区分 (a tag) and 英語 (meanings parted by "; "); any other
// line is a meaning, but for the names' readings and the codes.
exportkanji kanjirecord(const std::string &text, const kanjilabels &l) {
    exportkanji k;
    const size_t nl = text.find('\n');
    const exporthead head = parsehead(text);
    k.character = !head.reading.empty() ? head.reading
                  : head.forms.empty()  ? std::string()
                                        : head.forms[0];
    for (size_t at = nl == std::string::npos ? text.size() : nl + 1; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        auto value = [&](const std::string &label, std::string_view &v) {
            if (!line.starts_with(label) || line.substr(label.size(), l.space.size()) != l.space)
                return false;
            v = line.substr(label.size() + l.space.size());
            return true;
        };
        std::string_view v;
        if (value(l.on, v)) {
            for (std::string &r : split(v, l.space))
                k.on.push_back(std::move(r));
        } else if (value(l.kun, v)) {
            for (std::string r : split(v, l.space)) {
                const size_t o = r.find(l.open);
                if (o != std::string::npos && r.ends_with(l.close))
                    r = r.substr(0, o) + "." +
                        r.substr(o + l.open.size(), r.size() - o - l.open.size() - l.close.size());
                k.kun.push_back(std::move(r));
            }
        } else if (value(l.strokes, v)) {
            k.strokes = std::atoi(std::string(v).c_str());
        } else if (value(l.radical, v)) {
            k.radical = v.substr(0, std::min(v.find(l.space), v.find(l.open)));
        } else if (value(l.grade, v)) {
            k.tags.emplace_back(v);
        } else if (value(l.english, v)) {
            for (std::string &m : split(v, "; "))
                k.meanings.push_back(std::move(m));
        } else if (value(l.names, v) || line.starts_with("JIS ")) {
            // The readings of names and the character's codes: no room in a
            // kanji record.
        } else {
            k.meanings.emplace_back(line);
        }
    }
    // Readings the lines do not give: those of the headword's brackets.
    if (k.on.empty() && k.kun.empty())
        for (const std::string &r : head.forms)
            (iskatakana(r) ? k.on : k.kun).push_back(r);
    return k;
}

// ---------------------------------------------------------------- entries

// The kind of the link whose mark is mark and whose file is path: of the
// mark's kinds, the one whose directory the file lies in (the figures of
// the fourth table have their own).
linkkindid kindof(int mark, const std::string &path) {
    const std::string dir = dirof(path);
    int first = -1;
    for (int k = 0; k < linkkindcount; k++) {
        if (linkkinds[k].mark != mark) continue;
        if (first < 0) first = k;
        const std::string_view kd = linkkinds[k].dir;
        if (dir.ends_with(kd) &&
            (dir.size() == kd.size() || dir[dir.size() - kd.size() - 1] == '/'))
            return linkkindid(k);
    }
    return first < 0 ? linkfig : linkkindid(first);
}

// What the export's notes count beyond the writer's counts.
struct leftout {
    uint64_t unsafe = 0;     // multimedia files whose names an export may not hold
    uint64_t kanjilinks = 0; // files a kanji record has no room for
};

// The result writer the walk hands its entries to. An entry waits for its
// links (until the next entry comes, as --export's), then goes to the
// format's writer as a record; after the writer has failed, or the walk
// said something is wrong, nothing more is made.
class recordsink final : public resultwriter {
  public:
    recordsink(exportwriter &w, msgsink &msgs, const tagindex *tags, const kanjistats *kanji,
               leftout &left)
        : w_(w), msgs_(msgs), tags_(tags), kanji_(kanji), left_(left) {}

    void entry(const resultentry &e) override {
        flush();
        if (stopped()) return;
        pending_ = true;
        pos_ = e.pos;
        text_.clear();
        if (e.text) {
            utf8text(text_, e.text);
        } else {
            // As the page stores it: its CRs are line ends (dattext).
            raw_.assign(e.stored);
            std::replace(raw_.begin(), raw_.end(), '\r', '\n');
            utf8text(text_, raw_);
        }
        media_.clear();
    }
    void link(int mark, const std::string &path) override {
        if (!pending_) return;
        if (kanji_) {
            left_.kanjilinks++;
            return;
        }
        exportmedia m{path, kindof(mark, path)};
        if (medianame(m).empty()) {
            left_.unsafe++;
            return;
        }
        media_.push_back(std::move(m));
    }
    void linksdone(int) override {}
    void failure(const char *msg) override {
        said_ = true;
        msgs_.failure(msg);
    }
    // The last entry to the writer; false when the export cannot be
    // completed.
    bool finish() {
        flush();
        return !stopped();
    }
    void refused() override {}
    void heading(const resultheading &) override {}
    void columns(resultcols, int) override {}
    void keyline(const char *, long) override {}
    void headline(std::string_view, long, long, bool) override {}
    void radicalline(std::string_view, long) override {}
    void closing(uint64_t, bool) override {}

  private:
    bool stopped() const { return said_ || w_.failure().kind != exporterror::none; }
    void flush() {
        if (!pending_) return;
        pending_ = false;
        if (stopped()) return;
        if (kanji_) {
            exportkanji k = kanjirecord(text_, labels_);
            if (k.strokes <= 0)
                if (auto it = kanji_->strokes.find(pos_.page); it != kanji_->strokes.end())
                    k.strokes = it->second;
            if (k.radical.empty())
                if (auto it = kanji_->radical.find(pos_.page); it != kanji_->radical.end())
                    k.radical = it->second;
            w_.kanji(k);
            return;
        }
        rec_.pos = pos_;
        rec_.head = parsehead(text_);
        rec_.rules = exportrules(text_);
        rec_.media.swap(media_);
        if (tags_)
            tags_->tagsof(pos_, rec_.tags);
        else
            rec_.tags.clear();
        rec_.text.swap(text_);
        w_.entry(rec_);
    }

    exportwriter &w_;
    msgsink &msgs_;
    const tagindex *tags_;
    const kanjistats *kanji_; // null: entries, not kanji records
    leftout &left_;
    kanjilabels labels_;
    bool pending_ = false, said_ = false;
    textpos pos_{};
    std::string raw_, text_;
    std::vector<exportmedia> media_;
    exportentry rec_;
};

// ---------------------------------------------------------------- the info

// A text of the front matter (the colophon) as one piece of UTF-8.
class textsink final : public resultwriter {
  public:
    explicit textsink(msgsink &msgs) : msgs_(msgs) {}
    void entry(const resultentry &e) override {
        if (e.text) text += u8(e.text);
    }
    void failure(const char *msg) override {
        said = true;
        msgs_.failure(msg);
    }
    void link(int, const std::string &) override {}
    void linksdone(int) override {}
    void refused() override {}
    void heading(const resultheading &) override {}
    void columns(resultcols, int) override {}
    void keyline(const char *, long) override {}
    void headline(std::string_view, long, long, bool) override {}
    void radicalline(std::string_view, long) override {}
    void closing(uint64_t, bool) override {}
    std::string text;
    bool said = false;

  private:
    msgsink &msgs_;
};

// The menu row of the colophon, whose text describes the dictionary.
constexpr int menucolophon = 5;

// The dictionary as the output names it; false when its colophon cannot be
// read (the walk has said why).
bool infoof(session &s, const request &rq, const exportjob &job, msgsink &msgs, exportinfo &info) {
    info.title = u8(menutab[rq.menu].title);
    if (rq.menu == menumain && rq.index != idxwhole)
        info.title += u8("（") + u8(idxtab[rq.index].title) + u8("）");
    info.revision = job.revision;
    located at;
    locatetext(s.where(), menucolophon, at);
    if (at.dat) {
        textsink t(msgs);
        request r = rq;
        r.menu = menucolophon;
        if (exporttext(s, r, t) != 0 || t.said) return false;
        info.description = t.text;
    }
    // Entries name multimedia files when a link table has a record.
    for (int t = 1; t <= linktables; t++)
        if (const path_t p = findlinktable(s.where(), t); p && filesize(p->c_str()) >= linkrecsize)
            info.media = true;
    return true;
}

// ---------------------------------------------------------------- messages

void saywhy(const exportfail &f, const exportjob &job, msgsink &out) {
    const std::string path = dispname(f.path.c_str());
    const std::string why = dispname(f.why.c_str());
    const std::string &dir = job.path;
    const bool inside =
        f.path.compare(0, dir.size(), dir) == 0 &&
        (f.path.size() == dir.size() || f.path[dir.size()] == '/' || f.path[dir.size()] == '.');
    switch (f.kind) {
    case exporterror::system:
        if (inside)
            out.failf("%s: 出力先 %s に書き込めません (%s)\n", progname, path.c_str(), why.c_str());
        else
            out.failf("%s: ファイル %s が読めません (%s)\n", progname, path.c_str(), why.c_str());
        break;
    case exporterror::unsafename:
        out.failf("%s: %s は書き出すファイルの名前に使えません\n", progname, path.c_str());
        break;
    case exporterror::toolarge:
        out.failf("%s: %s: 形式 %s の上限を超えます (%s)\n", progname, path.c_str(),
                  job.format->name, why.c_str());
        break;
    case exporterror::none:
        break;
    }
}

// What the format left out, as notes.
void sayleftout(const exportcounts &c, const leftout &left, msgsink &out) {
    auto n = [](uint64_t v) { return static_cast<unsigned long long>(v); };
    if (c.notpicture)
        out.notef("%s: 絵でないマルチメディアファイル %llu 個は書き出していません\n", progname,
                  n(c.notpicture));
    if (c.dropped)
        out.notef("%s: この形式が持てないマルチメディアファイルなど %llu 個は書き出していません\n",
                  progname, n(c.dropped));
    if (left.unsafe)
        out.notef(
            "%s: 名前が書き出しに使えないマルチメディアファイル %llu 個は書き出していません\n",
            progname, n(left.unsafe));
    if (left.kanjilinks)
        out.notef("%s: 漢字のマルチメディアファイル %llu 個は書き出していません\n", progname,
                  n(left.kanjilinks));
}

} // namespace

int exportto(session &s, const request &rq, const exportjob &job, resultwriter &out,
             progressfn progress) {
    const routeto route(s, out);
    const exportformat &f = *job.format;
    // The kanji dictionary as kanji records: alone, or after the whole main
    // text when there is one.
    const bool kanjionly = f.kanji && rq.menu == menukanji;
    bool withkanji = f.kanji && rq.menu == menumain && rq.index == idxwhole;
    if (withkanji) {
        located at;
        locatetext(s.where(), menukanji, at);
        withkanji = at.dat.has_value();
    }
    exportinfo info;
    tagindex tags;
    kanjistats stats;
    leftout left;
    std::unique_ptr<exportwriter> w = f.make();
    // Each walk's entries to the writer; false when the export cannot be
    // completed.
    auto walk = [&](const request &r, const tagindex *t, const kanjistats *k) {
        recordsink sink(*w, out, t, k, left);
        const int rc = exporttext(s, r, sink, progress);
        return sink.finish() && rc == 0;
    };
    request kanji = rq;
    kanji.menu = menukanji;
    const bool done =
        infoof(s, rq, job, out, info) && (rq.menu != menumain || tags.load(s, info.tags)) &&
        (!(kanjionly || withkanji) || loadstats(s, stats)) && w->begin(job.path, info) &&
        walk(rq, rq.menu == menumain ? &tags : nullptr, kanjionly ? &stats : nullptr) &&
        (!withkanji || walk(kanji, nullptr, &stats)) && w->commit();
    if (!done) {
        saywhy(w->failure(), job, out);
        out.failf("%s: %s は書き出していません\n", progname, dispname(job.path.c_str()).c_str());
        return -1;
    }
    sayleftout(w->counts(), left, out);
    return 0;
}
