// Build-time generator of the code page 932 tables the program prints and
// reads UTF-8 with, taken from the build system's iconv so that the program
// needs no converter at run time. Writes one C++ source:
//   cp932gen OUTPUT.cpp [EUCJP.cpp]
// - for every lead byte 0x81..0xFF and second byte 0x00..0xFF, the UTF-8
//   form iconv gives the two bytes (up to 7 bytes; length 0 when iconv
//   refuses them);
// - every Unicode value iconv converts, in ascending order, with its one or
//   two Shift-JIS bytes (none for the values iconv drops).
// With EUCJP.cpp, also the EUC-JP tables of text/eucjptab.h, after checking
// that iconv reads EUC-JP in the shape that header describes.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <string>

#include "text/cp932tab.h"
#include "text/eucjptab.h"

namespace {

// An iconv descriptor that closes itself.
class converter {
  public:
    converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~converter() {
        if (ok()) iconv_close(cd_);
    }
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // All of in converted from the initial state into out (at most cap
    // bytes); the length, or -1 when any of it does not convert or fit.
    long run(const char *in, size_t n, char *out, size_t cap) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *ip = const_cast<char *>(in);
        char *op = out;
        size_t il = n, ol = cap;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return -1;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return -1;
        return static_cast<long>(cap - ol);
    }

  private:
    iconv_t cd_;
};

// The shortest UTF-8 form of the code point c (surrogates included, which
// iconv then judges).
size_t utf8of(unsigned long c, char *out) {
    auto b = [](unsigned long v) { return static_cast<char>(v); };
    if (c < 0x80) {
        out[0] = b(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = b(0xC0 | c >> 6);
        out[1] = b(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = b(0xE0 | c >> 12);
        out[1] = b(0x80 | (c >> 6 & 0x3F));
        out[2] = b(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = b(0xF0 | c >> 18);
    out[1] = b(0x80 | (c >> 12 & 0x3F));
    out[2] = b(0x80 | (c >> 6 & 0x3F));
    out[3] = b(0x80 | (c & 0x3F));
    return 4;
}

void hexbyte(std::string &s, unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", v & 0xFF);
    s += buf;
}

bool writefile(const char *path, const std::string &src) {
    std::FILE *f = std::fopen(path, "wb");
    if (!f || std::fwrite(src.data(), 1, src.size(), f) != src.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cp932gen: cannot write %s\n", path);
        if (f) std::remove(path);
        return false;
    }
    return true;
}

// The Unicode value iconv gives the n bytes of in as one EUC-JP character:
// 0 when it refuses them, -1 when they give more than one BMP character.
long eucvalue(converter &c, const unsigned char *in, size_t n) {
    char out[8];
    const long len = c.run(reinterpret_cast<const char *>(in), n, out, sizeof out);
    if (len <= 0) return 0;
    const auto *u = reinterpret_cast<const unsigned char *>(out);
    long v;
    if (len == 1 && u[0] < 0x80)
        v = u[0];
    else if (len == 2 && (u[0] & 0xE0) == 0xC0)
        v = (u[0] & 0x1F) << 6 | (u[1] & 0x3F);
    else if (len == 3 && (u[0] & 0xF0) == 0xE0)
        v = (u[0] & 0x0F) << 12 | (u[1] & 0x3F) << 6 | (u[2] & 0x3F);
    else
        return -1;
    return v == 0 ? -1 : v;
}

bool inrow(unsigned b) {
    return b >= unsigned(euclow) && b <= unsigned(euchigh);
}

void eucrowvalues(std::string &src, const char *name, const long *v, size_t n) {
    src += std::string("const uint16_t ") + name + "[" + std::to_string(n) + "] = {\n";
    for (size_t i = 0; i < n; i++) {
        src += std::to_string(v[i]) + ',';
        if (i % 16 == 15) src += '\n';
    }
    src += "};\n";
}

// The EUC-JP tables, or an empty string (and a message) when iconv reads
// EUC-JP otherwise than text/eucjptab.h says.
std::string euctables() {
    converter c("UTF-8", "EUC-JP");
    if (!c.ok()) {
        std::fprintf(stderr, "cp932gen: iconv cannot read EUC-JP: %s\n", std::strerror(errno));
        return {};
    }
    auto fail = [](const char *what, unsigned a, unsigned b, unsigned d) {
        std::fprintf(stderr, "cp932gen: EUC-JP %02x %02x %02x: %s\n", a, b, d, what);
        return std::string();
    };
    for (unsigned a = 0; a <= 0xFF; a++) {
        const unsigned char one[1] = {static_cast<unsigned char>(a)};
        const long v = eucvalue(c, one, 1);
        // (The byte 0 reads as U+0000, which eucvalue cannot tell from none.)
        if (a != 0 && (eucsingle(static_cast<unsigned char>(a)) ? v != long(a) : v != 0))
            return fail("not read as a single byte should be", a, 0, 0);
    }
    static long kana[eucrow], jis0208[eucrow * eucrow], jis0212[eucrow * eucrow];
    for (unsigned a = 0x80; a <= 0xFF; a++) {
        if (eucsingle(static_cast<unsigned char>(a))) continue;
        for (unsigned b = 0; b <= 0xFF; b++) {
            if (a == 0x8F) {
                for (unsigned d = 0; d <= 0xFF; d++) {
                    const unsigned char three[3] = {0x8F, static_cast<unsigned char>(b),
                                                    static_cast<unsigned char>(d)};
                    const long v = eucvalue(c, three, 3);
                    if (v < 0) return fail("more than one character", a, b, d);
                    const bool inside = inrow(b) && inrow(d);
                    if (v && !inside) return fail("a code outside the rows", a, b, d);
                    if (inside) jis0212[(b - euclow) * eucrow + d - euclow] = v;
                }
                continue;
            }
            const unsigned char two[2] = {static_cast<unsigned char>(a),
                                          static_cast<unsigned char>(b)};
            const long v = eucvalue(c, two, 2);
            if (v < 0) return fail("more than one character", a, b, 0);
            const bool inside = inrow(b) && (a == 0x8E || inrow(a));
            if (v && !inside) return fail("a code outside the rows", a, b, 0);
            if (!inside) continue;
            if (a == 0x8E)
                kana[b - euclow] = v;
            else
                jis0208[(a - euclow) * eucrow + b - euclow] = v;
        }
    }
    std::string src =
        "// Generated by cp932gen from the build system's iconv; not edited by hand.\n"
        "#include \"text/eucjptab.h\"\n\n";
    eucrowvalues(src, "euckana", kana, eucrow);
    eucrowvalues(src, "euc0208", jis0208, eucrow * eucrow);
    eucrowvalues(src, "euc0212", jis0212, eucrow * eucrow);
    return src;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cp932gen OUTPUT.cpp [EUCJP.cpp]\n");
        return 2;
    }
    converter toutf8("UTF-8", "CP932"), tosjis("CP932", "UTF-8");
    if (!toutf8.ok() || !tosjis.ok()) {
        std::fprintf(stderr, "cp932gen: iconv cannot convert between CP932 and UTF-8: %s\n",
                     std::strerror(errno));
        return 1;
    }
    std::string src =
        "// Generated by cp932gen from the build system's iconv; not edited by hand.\n"
        "#include \"text/cp932tab.h\"\n\n"
        "const utf8entry sjisutf8tab[sjisleads * 256] = {\n";
    for (unsigned l = sjisfirstlead; l <= 0xFF; l++) {
        for (unsigned t = 0; t <= 0xFF; t++) {
            const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
            char out[7];
            long n = t == 0 ? -1 : toutf8.run(in, 2, out, sizeof out);
            src += "{{";
            for (long i = 0; i < n; i++) {
                if (i) src += ',';
                hexbyte(src, static_cast<unsigned char>(out[i]));
            }
            src += "}," + std::to_string(n < 0 ? 0 : n) + "},";
            if (t % 4 == 3) src += '\n';
        }
    }
    src += "};\n\nconst unisjis unisjistab[] = {\n";
    size_t count = 0;
    for (unsigned long c = 1; c <= 0x10FFFF; c++) {
        char in[4], out[4];
        long n = tosjis.run(in, utf8of(c, in), out, sizeof out);
        if (n < 0) continue; // some values convert to nothing: kept as 0
        if (n > 2 || (n == 2 && static_cast<unsigned char>(out[0]) < sjisfirstlead)) {
            std::fprintf(stderr, "cp932gen: U+%04lX has no one character in CP932\n", c);
            return 1;
        }
        unsigned v = n == 0 ? 0 : static_cast<unsigned char>(out[0]);
        if (n == 2) v = v << 8 | static_cast<unsigned char>(out[1]);
        char row[48];
        std::snprintf(row, sizeof row, "{0x%lx,0x%x},", c, v);
        src += row;
        if (++count % 8 == 0) src += '\n';
    }
    src += "};\nconst size_t unisjiscount = " + std::to_string(count) + ";\n";

    if (!writefile(argv[1], src)) return 1;
    if (argc == 3) {
        const std::string euc = euctables();
        if (euc.empty() || !writefile(argv[2], euc)) {
            std::remove(argv[1]); // both or neither, so that make tries again
            return 1;
        }
    }
    return 0;
}
