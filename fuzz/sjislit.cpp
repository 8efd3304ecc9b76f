// Build helper of the fuzz targets: copies a UTF-8 source file, rewriting the
// non-ASCII characters of every ordinary string and character literal as
// octal escapes of their Shift-JIS (code page 932) bytes, so that clang,
// which has no -fexec-charset=CP932, compiles the literals the main build has.
//   sjislit IN OUT
// Comments and u8/u/U/L literals are copied as they are; a raw string with
// non-ASCII text cannot hold escapes and is refused.
// It stands alone (standard library and iconv only), so that the build of
// the copy never depends on the state of the tree it copies.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool isident(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool readall(const char *path, std::string &out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

bool writeall(const char *path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    return !f.fail();
}

int fail(const char *in, size_t at, const char *why) {
    std::fprintf(stderr, "sjislit: %s: byte %zu: %s\n", in, at, why);
    return 1;
}

// The CP932 bytes of one UTF-8 character, as octal escapes.
bool tosjis(iconv_t cd, const std::string &utf8, std::string &out) {
    char buf[8];
    char *ip = const_cast<char *>(utf8.data()), *op = buf;
    size_t il = utf8.size(), ol = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == size_t(-1) || il) return false;
    for (char *p = buf; p < op; p++) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03o", unsigned(static_cast<unsigned char>(*p)));
        out += esc;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sjislit IN OUT\n");
        return 2;
    }
    const char *in = argv[1];
    std::string src, out;
    if (!readall(in, src)) {
        std::perror(in);
        return 1;
    }
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open CP932");
        return 1;
    }
    size_t i = 0, n = src.size();
    while (i < n) {
        char c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            size_t e = src.find('\n', i);
            e = e == std::string::npos ? n : e;
            out.append(src, i, e - i);
            i = e;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            size_t e = src.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            out.append(src, i, e - i);
            i = e;
        } else if (c == '"' || c == '\'') {
            // The identifier characters just before the quote: an encoding
            // prefix, the digits of a number (a digit separator), or nothing.
            size_t b = out.size();
            while (b > 0 && isident(out[b - 1]))
                b--;
            std::string before = out.substr(b);
            bool number = !before.empty() && before[0] >= '0' && before[0] <= '9';
            if (c == '\'' && number) {
                out += c;
                i++;
                continue;
            }
            bool raw = !before.empty() && before.back() == 'R' && c == '"' &&
                       (before == "R" || before == "u8R" || before == "uR" || before == "UR" ||
                        before == "LR");
            bool plain = before.empty() || before == "R";
            if (raw) {
                size_t open = src.find('(', i);
                if (open == std::string::npos) return fail(in, i, "raw string without (");
                std::string end = ")" + src.substr(i + 1, open - i - 1) + "\"";
                size_t e = src.find(end, open);
                if (e == std::string::npos) return fail(in, i, "unterminated raw string");
                e += end.size();
                for (size_t k = i; plain && k < e; k++)
                    if (static_cast<unsigned char>(src[k]) >= 0x80)
                        return fail(in, k, "non-ASCII text in a raw string");
                out.append(src, i, e - i);
                i = e;
                continue;
            }
            out += c;
            i++;
            while (i < n && src[i] != c && src[i] != '\n') {
                unsigned char b0 = static_cast<unsigned char>(src[i]);
                if (b0 == '\\' && i + 1 < n) {
                    out.append(src, i, 2);
                    i += 2;
                } else if (b0 >= 0x80 && plain) {
                    size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
                    if (!tosjis(cd, src.substr(i, len), out))
                        return fail(in, i, "character without a code page 932 form");
                    i += len;
                } else {
                    out += src[i++];
                }
            }
            if (i < n && src[i] == c) out += src[i++];
        } else {
            out += c;
            i++;
        }
    }
    iconv_close(cd);
    if (!writeall(argv[2], out)) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
