// The export fixture: its records and its two multimedia files.
#include "support/exportfixture.h"

#include <filesystem>

#include "base/fileio.h"

namespace fixtext {
// These are u8 literals because an ordinary literal in the tests is Shift-JIS. The first line is
// the headword line, and the "(v1,vt)" mark is part of the text that entry() hands to exportrules.
const std::string taberu =
    u8s(u8"たべる【食べる】\n(v1,vt) 口に入れてかみ、のみこむ。\n「ご飯を―」\n");
const std::string hashibridge = u8s(u8"はし【橋】\n川の上にかけわたした道。\n");
const std::string hashichopsticks = u8s(u8"はし【箸】\n食べ物をはさむ二本の細い棒。\n");
const std::string cdrom = u8s(u8"ＣＤ－ＲＯＭ\n読み出し専用のコンパクトディスク。\n");
// The empty line inside belongs to the text, so a writer must not take it for the end of the
// entry.
const std::string kotoba = u8s(u8"ことば\n人が考えを伝えるための音声や文字。\n\n（別の段落）\n");
const std::string marui = u8s(u8"まるい【丸い・円い】\n(adj-i) 円や球のような形である。\n");
// Holds <, &, double quotes and a tab, then a backslash followed by the letter n, and last a real
// line end. Escaping has to keep those last two apart.
const std::string enzan = u8s(u8"えんざん【演算】\na<b & \"c\"\tのような式の計算。\\n\n");
} // namespace fixtext

namespace {

// The headword and the rules are both derived from text, so editing a fixtext string changes them
// too. The media list is left for the caller to fill.
exportentry entry(uint32_t page, uint32_t offset, const std::string &text,
                  std::vector<std::string> tags = {}) {
    exportentry e;
    e.pos = {page, offset};
    e.head = parsehead(text);
    e.text = text;
    e.rules = exportrules(text);
    e.tags = std::move(tags);
    return e;
}

} // namespace

void exportfixture::writemedia(const std::string &dir) {
    // A whole 1x1 PNG, and a movie of the disc's own kind, which no reader shows.
    std::filesystem::create_directories(dir + "/multim/fractal");
    std::filesystem::create_directories(dir + "/multim/movie");
    savefile((dir + "/multim/fractal/HASHI.png").c_str(),
             h("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
               "1f15c4890000000d4944415478da636460f85f0f0002870180eb47ba92"
               "0000000049454e44ae426082"));
    savefile((dir + "/multim/movie/MARU.mov").c_str(), "a movie of the disc's own format");
}

exportfixture::exportfixture() : exportfixture(std::string()) {}

// With a dir given nothing is written and own stays null, so writemedia must have filled that
// directory before. An empty dir makes the fixture create and fill its own.
exportfixture::exportfixture(const std::string &dir) {
    if (dir.empty()) {
        own = std::make_unique<tempdir>();
        mediadir = own->path();
        writemedia(mediadir);
    } else {
        mediadir = dir;
    }
    picture = mediadir + "/multim/fractal/HASHI.png";
    movie = mediadir + "/multim/movie/MARU.mov";
    info.title = u8s(u8"言丸 見本");
    info.revision = "1.0.0";
    info.description = u8s(u8"見本の辞書。\n二行目。");
    info.url = "https://example.org/kotomaru";
    info.name = "kotomaru";
    info.media = true;
    // The first field of each tag is the name that entries refer to below ("food", "alphabet"), so
    // rename both together.
    info.tags = {{"food", "", u8s(u8"百科・食")}, {"alphabet", "", u8s(u8"ABC索引")}};

    // The offsets only rise within a page. They are not text lengths: taberu alone takes more than
    // 64 bytes.
    entries.push_back(entry(1, 0, fixtext::taberu, {"food"}));
    entries.push_back(entry(1, 64, fixtext::hashibridge));
    // back() is the entry just added, so its media must be pushed before the next entry.
    entries.back().media.push_back({picture, linkfig});
    entries.push_back(entry(1, 128, fixtext::hashichopsticks, {"food"}));
    entries.push_back(entry(2, 0, fixtext::cdrom, {"alphabet"}));
    entries.push_back(entry(2, 80, fixtext::kotoba));
    entries.push_back(entry(2, 160, fixtext::marui));
    entries.back().media.push_back({movie, linkmovie});
    // The same picture named again: stored once.
    entries.back().media.push_back({picture, linkfig});
    entries.push_back(entry(3, 0, fixtext::enzan));

    exportkanji k;
    k.character = u8s(u8"橋");
    k.on = {u8s(u8"キョウ")};
    k.kun = {u8s(u8"はし")};
    k.meanings = {u8s(u8"川にかけわたした道"), u8s(u8"なかだち")};
    k.strokes = 16;
    k.radical = u8s(u8"木");
    kanji.push_back(k);
    // Clears the first kanji's values, so that a field left unset below does not inherit them.
    k = {};
    k.character = u8s(u8"食");
    k.on = {u8s(u8"ショク"), u8s(u8"ジキ")};
    k.kun = {u8s(u8"たべる"), u8s(u8"くう")};
    k.tags = {"jouyou"};
    k.meanings = {u8s(u8"たべる")};
    k.strokes = 9;
    k.radical = u8s(u8"食");
    kanji.push_back(k);
}

// All entries go before the first kanji, and commit is reached only when every earlier call
// succeeded.
bool writefixture(exportwriter &w, const std::string &path, const exportfixture &f) {
    if (!w.begin(path, f.info)) return false;
    for (const exportentry &e : f.entries)
        if (!w.entry(e)) return false;
    for (const exportkanji &k : f.kanji)
        if (!w.kanji(k)) return false;
    return w.commit();
}
