// The dictd writer: headwords lowercased as the C library lowercases them
// in a UTF-8 locale (the oracle here, as dictd lowercases its queries with
// it), the index's numbers, and the index read back: sorted, every word of
// every entry pointing at its text, the database's own headwords first.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

#include "base/fileio.h"
#include "files/dictdwrite.h"
#include "support/exportfixture.h"
#include "support/testutil.h"
#include "text/utf8.h"

namespace {

// A load that fails is recorded against the path but does not stop the caller, which goes on with
// whatever the string then holds.
std::string fileof(const std::string &path) {
    std::string s;
    EXPECT_EQ(loadfile(path.c_str(), s), 0) << path;
    return s;
}

// Inflates the whole input in one call, so text that does not fit the 1 MiB buffer fails the
// Z_STREAM_END check instead of being continued.
std::string gunzipped(const std::string &gz) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer rather than a zlib
    // one.
    EXPECT_EQ(inflateInit2(&zs, 16 + MAX_WBITS), Z_OK);
    std::string out(1 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gz.data()));
    zs.avail_in = uInt(gz.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    // avail_out is what inflate left unused, so the difference is the length of the text.
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// The inverse of dictdnumber: base 64, most significant digit first, without padding. "BA" is 1 *
// 64 + 0 = 64. An empty string gives 0.
uint64_t numberof(const std::string &digits) {
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64_t v = 0;
    for (char c : digits) {
        const size_t d = alphabet.find(c);
        EXPECT_NE(d, std::string::npos) << digits;
        v = v * 64 + d;
    }
    return v;
}

TEST(dictdwrite, numbers) {
    // The values sit where the number of digits changes: 63 is the last with one digit, 4095 = 63
    // * 64 + 63 the last with two. 2^32 is 4 * 64^5, hence E and five A.
    struct row {
        uint64_t v;
        const char *want;
    } rows[] = {{0, "A"},
                {1, "B"},
                {63, "/"},
                {64, "BA"},
                {4095, "//"},
                {4096, "BAA"},
                {uint64_t(1) << 32, "EAAAAA"}};
    for (const row &r : rows)
        EXPECT_EQ(dictdnumber(r.v), r.want) << r.v;
}

// Every character of code page 932 (the dictionary's repertoire) and of the
// Latin, Greek and Cyrillic blocks that substitutes may bring: lowercased as
// towlower lowercases it in C.UTF-8.
TEST(dictdwrite, lowercaselikethelocale) {
    // A null locale only queries. The result is copied because a later setlocale may overwrite the
    // string it points to.
    const char *was = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = was ? was : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The ranges below overlap; the set keeps each character once.
    std::set<uint32_t> chars;
    for (uint32_t c = 0x20; c < 0x180; c++)
        chars.insert(c);
    for (uint32_t c = 0x386; c < 0x3D0; c++)
        chars.insert(c);
    for (uint32_t c = 0x400; c < 0x460; c++)
        chars.insert(c);
    // Surrogates are left out, as they are not characters by themselves.
    for (uint32_t c = 0x80; c <= 0xFFFF; c++)
        if ((c < 0xD800 || c > 0xDFFF) && sjisof(c) > 0) chars.insert(c);
    for (uint32_t c = 0x2100; c <= 0x2188; c++)
        chars.insert(c);
    for (uint32_t c = 0x24B6; c <= 0x24E9; c++)
        chars.insert(c);
    // Limits the messages to the first 20 differences; a single one already fails the test.
    int differ = 0;
    for (uint32_t c : chars) {
        const std::string got = dictdword(utf8of(c));
        const std::string want = utf8of(uint32_t(std::towlower(wint_t(c))));
        if (got != want && ++differ <= 20)
            ADD_FAILURE() << std::hex << "U+" << c << ": " << hexof(got) << ", the locale has "
                          << hexof(want);
    }
    // towlower follows LC_CTYPE, so the locale is put back only after the loop.
    std::setlocale(LC_CTYPE, saved.c_str());
    EXPECT_EQ(dictdword(u8s(u8"ＣＤ－ＲＯＭ\tＡ")), u8s(u8"ｃｄ－ｒｏｍ ａ"));
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(dictdword("ABC\xff"
                        "D"),
              "abc\xff"
              "d")
        << "a byte that is no UTF-8 stays";
}

TEST(dictdwrite, fixture) {
    const exportfixture f;
    tempdir t;
    const std::string dir = t.path() + "/out";
    dictdwriter w;
    ASSERT_TRUE(writefixture(w, dir, f)) << w.failure().path << ": " << w.failure().why;
    EXPECT_EQ(dirnames(dir), (std::vector<std::string>{"kotomaru.dict.dz", "kotomaru.index"}));
    const std::string data = gunzipped(fileof(dir + "/kotomaru.dict.dz"));
    const std::string index = fileof(dir + "/kotomaru.index");
    // Headwords may repeat, as はし does. A multimap keeps equal keys in insertion order and its
    // comparison respects that, so the two must also come in the expected order.
    std::multimap<std::string, std::string> got;
    std::string last;
    for (size_t at = 0; at < index.size();) {
        const size_t nl = index.find('\n', at);
        ASSERT_NE(nl, std::string::npos);
        const std::string line = index.substr(at, nl - at);
        // Without a first tab, t1 + 1 wraps to 0 and the second search finds nothing either, so
        // checking t2 covers both.
        const size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos) << line;
        const std::string word = line.substr(0, t1);
        // Strings compare as unsigned bytes; equal neighbours are allowed for repeated headwords.
        EXPECT_LE(last, word) << "in the order of the bytes";
        EXPECT_EQ(dictdword(word), word) << "lowercase";
        last = word;
        const uint64_t off = numberof(line.substr(t1 + 1, t2 - t1 - 1));
        const uint64_t size = numberof(line.substr(t2 + 1));
        // Keeps substr from throwing or silently cutting the text short.
        ASSERT_LE(off + size, data.size());
        got.emplace(word, data.substr(off, size));
        at = nl + 1;
    }
    const std::multimap<std::string, std::string> want = {
        {"00-database-allchars", "00-database-allchars\n"},
        {"00-database-info", u8s(u8"00-database-info\n    見本の辞書。\n    二行目。\n")},
        {"00-database-short", u8s(u8"00-database-short\n    言丸 見本\n")},
        {"00-database-url", "00-database-url\n    https://example.org/kotomaru\n"},
        {"00-database-utf8", "00-database-utf8\n"},
        {u8s(u8"えんざん"), fixtext::enzan},
        {u8s(u8"ことば"), fixtext::kotoba},
        {u8s(u8"たべる"), fixtext::taberu},
        {u8s(u8"はし"), fixtext::hashibridge},
        {u8s(u8"はし"), fixtext::hashichopsticks},
        {u8s(u8"まるい"), fixtext::marui},
        {u8s(u8"丸い"), fixtext::marui},
        {u8s(u8"円い"), fixtext::marui},
        {u8s(u8"橋"), fixtext::hashibridge},
        {u8s(u8"演算"), fixtext::enzan},
        {u8s(u8"箸"), fixtext::hashichopsticks},
        {u8s(u8"食べる"), fixtext::taberu},
        {u8s(u8"ｃｄ－ｒｏｍ"), fixtext::cdrom},
    };
    EXPECT_EQ(got, want);
    EXPECT_EQ(w.counts().entries, f.entries.size());
    // The five 00-database headwords are in the index but not counted as terms: 18 - 5 = 13.
    EXPECT_EQ(w.counts().terms, want.size() - 5);
    EXPECT_EQ(w.counts().dropped, 3 + f.kanji.size()) << "the multimedia files and the kanji";
}

} // namespace
