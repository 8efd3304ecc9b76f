// The StarDict writer: the files of the directory read back as the format
// describes them: every word of every entry once, in the index's order, the
// index and synonyms pointing at the right text; a word of several entries
// at a text holding all of theirs; the .ifo's counts agreeing with the
// files; the multimedia files in res/.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/fileio.h"
#include "files/stardictwrite.h"
#include "support/exportfixture.h"
#include "support/testutil.h"

namespace {

// Loads a file whole. A failed load is recorded with its path, and the caller goes on with s as it
// stands, since a function returning a value can't use ASSERT.
std::string fileof(const std::string &path) {
    std::string s;
    EXPECT_EQ(loadfile(path.c_str(), s), 0) << path;
    return s;
}

// Unpacks in a single inflate call, so the text must fit the 1 MiB buffer: a longer one gives no
// Z_STREAM_END and fails here. Adding 16 to MAX_WBITS makes zlib demand a gzip header and check
// the trailer.
std::string gunzipped(const std::string &gz) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
    std::string out(1 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.data()));
    zs.avail_in = uInt(gz.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    // avail_out is now the room left over; with 1,048,476 of the 1,048,576 bytes unused, out
    // shrinks to the 100 bytes written.
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// Bytes 00 00 01 02 give 258. Each byte goes through uint8_t first, as a signed char of 80 or
// above would set all the higher bits. The caller must have four bytes at hand.
uint32_t be32(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 |
           uint32_t(uint8_t(s[at + 2])) << 8 | uint32_t(uint8_t(s[at + 3]));
}

// A StarDict directory as a reader finds it.
struct stardict {
    std::map<std::string, std::string> ifo;
    std::vector<std::string> idxwords, synwords;
    std::map<std::string, std::string> text; // every word's text
    uint64_t idxsize = 0;
};

// Reads the .ifo into a map, then cuts the unpacked text into items by the index, then lets each
// synonym take the item it points to. Words of the index and synonyms end in one map, so a test
// can compare texts without caring which file lists a word.
stardict readstardict(const std::string &dir, const std::string &name) {
    stardict d;
    const std::string ifo = fileof(dir + "/" + name + ".ifo");
    EXPECT_EQ(ifo.substr(0, ifo.find('\n')), "StarDict's dict ifo file");
    for (size_t at = ifo.find('\n') + 1; at < ifo.size();) {
        // The first equals sign splits the line, so a value may hold others. For "version=3.0.0"
        // the key is 7 characters and the value nl - eq - 1 = 5.
        const size_t nl = ifo.find('\n', at), eq = ifo.find('=', at);
        EXPECT_LT(eq, nl);
        d.ifo[ifo.substr(at, eq - at)] = ifo.substr(eq + 1, nl - eq - 1);
        at = nl + 1;
    }
    const std::string data = gunzipped(fileof(dir + "/" + name + ".dict.dz"));
    const std::string idx = fileof(dir + "/" + name + ".idx");
    d.idxsize = idx.size();
    std::vector<std::string> items;
    // A record is the word, a NUL, a four-byte offset and a four-byte size. For "ab" at 0 the NUL
    // is at 2, the offset at 3, the size at 7, and the next record at 11, which is nul + 9.
    for (size_t at = 0; at < idx.size();) {
        const size_t nul = idx.find('\0', at);
        EXPECT_NE(nul, std::string::npos);
        const std::string w = idx.substr(at, nul - at);
        EXPECT_GE(w.size(), 1u);
        EXPECT_LE(w.size(), stardictmaxword);
        const uint32_t off = be32(idx, nul + 1), size = be32(idx, nul + 5);
        // Added in 64 bits, because a large offset plus the size could wrap in 32 and pass as
        // small.
        EXPECT_LE(uint64_t(off) + size, data.size());
        d.idxwords.push_back(w);
        // Kept in index order, since a synonym names its word by position in the index, counted
        // from 0.
        items.push_back(data.substr(off, size));
        EXPECT_TRUE(d.text.emplace(w, items.back()).second) << "twice: " << w;
        at = nul + 9;
    }
    const std::string syn = fileof(dir + "/" + name + ".syn");
    for (size_t at = 0; at < syn.size();) {
        const size_t nul = syn.find('\0', at);
        const std::string w = syn.substr(at, nul - at);
        const uint32_t n = be32(syn, nul + 1);
        EXPECT_LT(n, items.size());
        d.synwords.push_back(w);
        // The expectation above only records a failure and goes on, so this test is what keeps
        // items[n] inside the vector.
        if (n < items.size()) {
            // The map already holds the index's words, so a synonym that repeats one of them fails
            // here, as does a synonym listed twice.
            EXPECT_TRUE(d.text.emplace(w, items[n]).second) << "twice: " << w;
        }
        at = nul + 5;
    }
    return d;
}

// Neighbours must be strictly ascending, so a repeated word fails as well as a misplaced one.
// Starting at 1 lets empty and one-word lists pass.
template <class V> void expectsorted(const V &words) {
    for (size_t i = 1; i < words.size(); i++)
        EXPECT_LT(stardictcmp(words[i - 1], words[i]), 0) << words[i - 1] << " / " << words[i];
}

// The rows pin down the folding: "Z" comes after "_" although its byte 5A is below 5F, because it
// compares as "z", 7A. Kana after "z" needs bytes compared as unsigned.
TEST(stardictwrite, order) {
    struct row {
        const char *a, *b;
        int want;
    } rows[] = {
        {"abc", "abd", -1},
        {"ABC", "abd", -1},
        {"abd", "ABC", 1},
        // Equal but for case: the bytes decide, capitals first.
        {"Abc", "abc", -1},
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"_", "a", -1},
        {"Z", "_", 1},
        {"z", "\xe3\x81\x82", -1},
        {"\xef\xbc\xa3", "\xef\xbd\x83", -1},
    };
    for (const row &r : rows) {
        const int got = stardictcmp(r.a, r.b);
        // Reduces the result to -1, 0 or 1, so that only the sign of stardictcmp matters and not
        // its size.
        EXPECT_EQ((got > 0) - (got < 0), r.want) << r.a << " / " << r.b;
    }
}

TEST(stardictwrite, fixture) {
    const exportfixture f;
    tempdir t;
    const std::string dir = t.path() + "/out";
    stardictwriter w;
    ASSERT_TRUE(writefixture(w, dir, f)) << w.failure().path << ": " << w.failure().why;
    // Nothing but the finished directory may remain beside it, such as a temporary one.
    EXPECT_EQ(dirnames(t.path()), std::vector<std::string>{"out"});
    EXPECT_EQ(dirnames(dir), (std::vector<std::string>{"kotomaru.dict.dz", "kotomaru.idx",
                                                       "kotomaru.ifo", "kotomaru.syn", "res"}));
    const stardict d = readstardict(dir, "kotomaru");
    EXPECT_EQ(d.ifo.at("version"), "3.0.0");
    EXPECT_EQ(d.ifo.at("bookname"), u8s(u8"言丸 見本"));
    EXPECT_EQ(d.ifo.at("wordcount"), std::to_string(d.idxwords.size()));
    EXPECT_EQ(d.ifo.at("synwordcount"), std::to_string(d.synwords.size()));
    EXPECT_EQ(d.ifo.at("idxfilesize"), std::to_string(d.idxsize));
    EXPECT_EQ(d.ifo.at("sametypesequence"), "h");
    // The .ifo holds one field a line, so the line end inside the description has to become a tag.
    EXPECT_EQ(d.ifo.at("description"), u8s(u8"見本の辞書。<br>二行目。"));
    EXPECT_EQ(d.ifo.at("website"), "https://example.org/kotomaru");
    expectsorted(d.idxwords);
    expectsorted(d.synwords);

    const std::string br = "<br>";
    const std::string bridge =
        u8s(u8"はし【橋】<br>川の上にかけわたした道。") + "<br><img src=\"fractal/HASHI.png\">";
    const std::string chopsticks = u8s(u8"はし【箸】<br>食べ物をはさむ二本の細い棒。");
    const std::string taberu =
        u8s(u8"たべる【食べる】<br>(v1,vt) 口に入れてかみ、のみこむ。<br>「ご飯を―」");
    const std::string marui = u8s(u8"まるい【丸い・円い】<br>(adj-i) 円や球のような形である。") +
                              "<br><a href=\"movie/MARU.mov\">MARU.mov</a>" +
                              "<br><img src=\"fractal/HASHI.png\">";
    // The reading shared by two entries gets both texts with a rule between them, while each
    // written form keeps only its own entry's text.
    const std::map<std::string, std::string> want = {
        {u8s(u8"はし"), bridge + "<hr>" + chopsticks},
        {u8s(u8"橋"), bridge},
        {u8s(u8"箸"), chopsticks},
        {u8s(u8"たべる"), taberu},
        {u8s(u8"食べる"), taberu},
        {u8s(u8"ＣＤ－ＲＯＭ"), u8s(u8"ＣＤ－ＲＯＭ<br>読み出し専用のコンパクトディスク。")},
        {u8s(u8"ことば"),
         u8s(u8"ことば<br>人が考えを伝えるための音声や文字。<br><br>（別の段落）")},
        {u8s(u8"まるい"), marui},
        {u8s(u8"丸い"), marui},
        {u8s(u8"円い"), marui},
        {u8s(u8"えんざん"),
         u8s(u8"えんざん【演算】<br>a&lt;b &amp; &quot;c&quot;\tのような式の計算。\\n")},
        {u8s(u8"演算"),
         u8s(u8"えんざん【演算】<br>a&lt;b &amp; &quot;c&quot;\tのような式の計算。\\n")},
    };
    // Comparing whole maps catches a word too many as well as one missing or one with the wrong
    // text.
    EXPECT_EQ(d.text, want);
    EXPECT_EQ(fileof(dir + "/res/fractal/HASHI.png"), fileof(f.picture));
    EXPECT_EQ(fileof(dir + "/res/movie/MARU.mov"), fileof(f.movie));
    EXPECT_EQ(w.counts().entries, f.entries.size());
    EXPECT_EQ(w.counts().terms, d.idxwords.size());
    EXPECT_EQ(w.counts().synonyms, d.synwords.size());
    // The picture appears in two entries and the movie in one, yet the count is 2: a file is
    // counted once however often it is used.
    EXPECT_EQ(w.counts().media, 2u);
    EXPECT_EQ(w.counts().dropped, f.kanji.size()) << "kanji records have no place here";
}

// Without multimedia files the texts are plain: the lines as they are.
TEST(stardictwrite, plaintext) {
    exportfixture f;
    f.info.media = false;
    f.info.name = "";
    tempdir t;
    // The trailing slash must not leave the name empty, and the dot in "plain.d" must not be taken
    // for an extension to cut off.
    const std::string dir = t.path() + "/plain.d/";
    stardictwriter w;
    ASSERT_TRUE(writefixture(w, dir, f)) << w.failure().why;
    EXPECT_EQ(
        dirnames(t.path() + "/plain.d"),
        (std::vector<std::string>{"plain.d.dict.dz", "plain.d.idx", "plain.d.ifo", "plain.d.syn"}))
        << "named after the directory, no res/";
    const stardict d = readstardict(t.path() + "/plain.d", "plain.d");
    EXPECT_EQ(d.ifo.at("sametypesequence"), "m");
    // In plain text an empty line parts the two entries, where the HTML form has a rule.
    EXPECT_EQ(
        d.text.at(u8s(u8"はし")),
        u8s(u8"はし【橋】\n川の上にかけわたした道。\n\nはし【箸】\n食べ物をはさむ二本の細い棒。"));
    // The stored text lacks the last byte of the entry's text, just as "second\n" is read back as
    // "second" in the next test.
    EXPECT_EQ(d.text.at(u8s(u8"演算")), fixtext::enzan.substr(0, fixtext::enzan.size() - 1));
    // Dropped files are counted by use: the picture in two entries and the movie in one make 3,
    // though there are only two files.
    EXPECT_EQ(w.counts().dropped, 3 + f.kanji.size()) << "the multimedia files and the kanji";
}

// Words longer than the index holds are cut at a character's end; two
// entries whose words are all shared make one text, listed once.
TEST(stardictwrite, longandsharedwords) {
    exportfixture f;
    f.info.media = false;
    std::string longword;
    // Each character takes three bytes, 300 in all, so the limit of 255 falls exactly after the
    // 85th.
    for (int i = 0; i < 100; i++)
        longword += u8s(u8"あ");
    exportentry a;
    a.head = {"", {longword}};
    a.text = "first\n";
    // Copied so that both entries have the same word list; only the texts differ.
    exportentry b = a;
    b.text = "second\n";
    f.entries = {a, b};
    tempdir t;
    stardictwriter w;
    ASSERT_TRUE(writefixture(w, t.path() + "/d", f)) << w.failure().why;
    const stardict d = readstardict(t.path() + "/d", "kotomaru");
    // An ASSERT, because the lines below take element 0.
    ASSERT_EQ(d.idxwords.size(), 1u);
    EXPECT_EQ(d.idxwords[0], longword.substr(0, 255));
    EXPECT_EQ(d.text.at(d.idxwords[0]), "first\n\nsecond");
    EXPECT_TRUE(d.synwords.empty());
}

} // namespace
