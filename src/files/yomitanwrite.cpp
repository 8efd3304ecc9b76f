// Yomitan writer: the zip through minizip (zlib's own zip library), whose
// file calls come back here to a wfile, so that the archive is written under
// a temporary name and renamed into place like every other output, and
// streamed: each bank is compressed as its rows come, on the other cores,
// and goes into the archive as its pieces come back.
//
// The zip's files:
// index.json          {"title", "revision", "format": 3, "sequenced": true,
//                     "description", "url"}
// term_bank_N.json    up to 10,000 rows, each [written form, reading
//                     ("" when the same), definition tags (""), rules ("v1 vs"),
//                     score (0), glossary, sequence (the entry's number, from 1),
//                     term tags ("a b")]; the glossary holds the text as
//                     structured content, one div a line (an empty line a br),
//                     then an image item for each picture
// kanji_bank_N.json   up to 10,000 rows, each [kanji, on readings, kun readings,
//                     tags, [meanings], {"strokes": "13", "radical": "..."}]
// tag_bank_1.json     [name, category, 0, notes, 0] for each term tag and each
//                     kanji statistic
// DIR/NAME            each picture (exportrec.h's medianame), stored as it is
// The banks are numbered from 1 each; a term bank and a kanji bank are not
// open at once, so records of the two kinds may come in any order. Every
// file has the same date (1980-01-01), so that the same export makes the same
// bytes.
#include "files/yomitanwrite.h"

#include <algorithm>
#include <minizip/zip.h>

#include "base/fileio.h"
#include "base/wfile.h" // wfile, filesize
#include "files/deflatequeue.h"
#include "files/picture.h"

// ---------------------------------------------------------------- the archive

// A zip file written through minizip into a wfile. minizip writes in order
// and seeks back only to complete a file's local header. A deflated file's
// data is compressed in pieces on the other cores (files/deflatequeue.h) and
// handed to minizip as it comes back, already compressed; a stored file is
// written by minizip itself, after every deflated one.
class yomitanwriter::zipout {
  public:
    // The data of a deflated file goes to the queue in pieces of this size.
    static constexpr size_t piecesize = 256 * 1024;

    zipout() = default;
    zipout(const zipout &) = delete;
    zipout &operator=(const zipout &) = delete;
    ~zipout() {
        queue_.reset();
        if (zf_) zipClose(zf_, nullptr);
    }

    bool create(const std::string &final) {
        if (!w_.create(final)) return false;
        zlib_filefunc64_def io{};
        io.zopen64_file = [](voidpf opaque, const void *, int) -> voidpf { return opaque; };
        io.zread_file = [](voidpf opaque, voidpf, void *buf, uLong n) -> uLong {
            auto *z = static_cast<zipout *>(opaque);
            const size_t got = z->w_.readat(z->pos_, buf, n);
            z->pos_ += got;
            return uLong(got);
        };
        io.zwrite_file = [](voidpf opaque, voidpf, const void *buf, uLong n) -> uLong {
            auto *z = static_cast<zipout *>(opaque);
            if (!z->w_.write(buf, n)) return 0;
            z->pos_ += n;
            z->end_ = std::max(z->end_, z->pos_);
            return n;
        };
        io.ztell64_file = [](voidpf opaque, voidpf) -> ZPOS64_T {
            return static_cast<zipout *>(opaque)->pos_;
        };
        io.zseek64_file = [](voidpf opaque, voidpf, ZPOS64_T off, int origin) -> long {
            auto *z = static_cast<zipout *>(opaque);
            const uint64_t at = origin == ZLIB_FILEFUNC_SEEK_SET   ? off
                                : origin == ZLIB_FILEFUNC_SEEK_CUR ? z->pos_ + off
                                                                   : z->end_ + off;
            if (!z->w_.seek(at)) return -1;
            z->pos_ = at;
            return 0;
        };
        io.zclose_file = [](voidpf, voidpf) -> int { return 0; };
        io.zerror_file = [](voidpf opaque, voidpf) -> int {
            return static_cast<zipout *>(opaque)->w_.ok() ? 0 : 1;
        };
        io.opaque = this;
        zf_ = zipOpen2_64(final.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
        if (!zf_) return false;
        queue_ = std::make_unique<deflatequeue>(
            Z_DEFAULT_COMPRESSION, [this](deflatequeue::piece &p) { return piecedone(p); });
        return true;
    }

    // A new file in the archive; deflated, or stored as it is (a picture,
    // compressed already).
    bool open(const std::string &name, bool deflated, bool large = false) {
        if (!zf_ || !queue_) return false;
        direct_ = !deflated;
        if (deflated) {
            names_.push_back(name);
            piece_.clear();
            return true;
        }
        const zip_fileinfo zi = when();
        return queue_->finish() &&
               zipOpenNewFileInZip3_64(zf_, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, 0,
                                       0, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                       0, large) == ZIP_OK;
    }
    bool write(std::string_view b) {
        if (direct_) return writeraw(b);
        piece_.append(b);
        return piece_.size() < piecesize || send(false);
    }
    bool close() { return direct_ ? zipCloseFileInZip(zf_) == ZIP_OK : send(true); }
    // The central directory, then the file into place.
    bool commit() {
        if (!zf_ || !queue_ || !queue_->finish()) return false;
        queue_.reset();
        const int r = zipClose(zf_, nullptr);
        zf_ = nullptr;
        return r == ZIP_OK && w_.commit();
    }
    const std::string &path() const { return w_.path(); }
    // Removes the file, then lets minizip go (what it still writes goes nowhere).
    void discard() {
        queue_.reset();
        w_.discard();
        if (zf_) zipClose(zf_, nullptr);
        zf_ = nullptr;
    }

  private:
    // Every file has the same date, so that the same export makes the same bytes.
    static zip_fileinfo when() {
        zip_fileinfo z{};
        z.tmz_date.tm_year = 1980;
        z.tmz_date.tm_mday = 1;
        return z;
    }
    bool writeraw(std::string_view b) {
        while (!b.empty()) {
            const size_t n = std::min<size_t>(b.size(), 1u << 30);
            if (zipWriteInFileInZip(zf_, b.data(), unsigned(n)) != ZIP_OK) return false;
            b.remove_prefix(n);
        }
        return true;
    }
    // The piece gathered so far to the queue; last: the file's last.
    bool send(bool last) {
        deflatequeue::piece p;
        p.data.swap(piece_);
        p.last = last;
        p.tag = int(names_.size() - 1);
        return queue_->add(std::move(p));
    }
    // A piece compressed: its file opened in the archive when it is the
    // first, closed when it is the last (minizip then needs its data's
    // size and CRC, since it did not compress it).
    bool piecedone(deflatequeue::piece &p) {
        if (p.tag != open_) {
            const zip_fileinfo zi = when();
            if (zipOpenNewFileInZip3_64(zf_, names_[size_t(p.tag)].c_str(), &zi, nullptr, 0,
                                        nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1,
                                        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                                        0) != ZIP_OK)
                return false;
            open_ = p.tag;
            crc_ = 0;
            size_ = 0;
        }
        if (!writeraw(p.data)) return false;
        crc_ = crc32join(crc_, p.crc, p.size);
        size_ += p.size;
        return !p.last || zipCloseFileInZipRaw64(zf_, size_, crc_) == ZIP_OK;
    }

    wfile w_;
    zipFile zf_ = nullptr;
    uint64_t pos_ = 0, end_ = 0;
    std::unique_ptr<deflatequeue> queue_;
    bool direct_ = false;            // the open file is stored, written straight
    std::vector<std::string> names_; // of the deflated files, in order
    std::string piece_;              // of the open deflated file's data
    int open_ = -1;                  // the deflated file the archive has open
    uint32_t crc_ = 0;               // of that file's data so far
    uint64_t size_ = 0;
};

// ---------------------------------------------------------------- JSON

namespace {

void quoteinto(std::string_view s, std::string &out) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (b == '"' || b == '\\') {
                out += '\\';
                out += char(b);
            } else if (b == '\n') {
                out += "\\n";
            } else if (b == '\t') {
                out += "\\t";
            } else if (b < 0x20 || b == 0x7F) {
                out += "\\u00";
                out += hex[b >> 4];
                out += hex[b & 15];
            } else {
                out += char(b);
            }
            i++;
            continue;
        }
        // A character of 2 to 4 bytes, its shortest form, no surrogate.
        size_t len = b >= 0xC2 && b < 0xE0   ? 2
                     : b >= 0xE0 && b < 0xF0 ? 3
                     : b >= 0xF0 && b < 0xF5 ? 4
                                             : 0;
        bool good = len > 0 && i + len <= n;
        for (size_t k = 1; good && k < len; k++)
            good = (p[i + k] & 0xC0) == 0x80;
        if (good && len == 3)
            good = !(b == 0xE0 && p[i + 1] < 0xA0) && !(b == 0xED && p[i + 1] >= 0xA0);
        if (good && len == 4)
            good = !(b == 0xF0 && p[i + 1] < 0x90) && !(b == 0xF4 && p[i + 1] >= 0x90);
        if (!good) {
            out += "\xef\xbf\xbd"; // U+FFFD
            i++;
            continue;
        }
        out.append(s.substr(i, len));
        i += len;
    }
    out += '"';
}

std::string joined(const std::vector<std::string> &v, const char *sep = " ") {
    std::string out;
    for (const std::string &s : v) {
        if (s.empty()) continue;
        if (!out.empty()) out += sep;
        out += s;
    }
    return out;
}

// A tag's name as the banks write it: no blank inside (the lists are
// blank-separated).
std::string tagname(std::string_view n) {
    std::string out(n);
    for (char &c : out)
        if (c == ' ' || c == '\t' || c == '\n') c = '_';
    return out;
}

// The glossary of an entry: its text's lines, then its pictures.
std::string glossary(std::string_view text, const std::vector<std::string> &pictures) {
    std::string g = "[{\"type\":\"structured-content\",\"content\":[";
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    bool first = true;
    for (size_t at = 0; at <= text.size() && !text.empty();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = text.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!first) g += ',';
        first = false;
        if (line.empty()) {
            g += "{\"tag\":\"br\"}";
        } else {
            g += "{\"tag\":\"div\",\"content\":";
            quoteinto(line, g);
            g += '}';
        }
        at = nl + 1;
    }
    g += "]}";
    for (const std::string &p : pictures) {
        g += ",{\"type\":\"image\",\"path\":";
        quoteinto(p, g);
        g += '}';
    }
    g += ']';
    return g;
}

} // namespace

std::string jsonquote(std::string_view s) {
    std::string out;
    quoteinto(s, out);
    return out;
}

// ---------------------------------------------------------------- the writer

yomitanwriter::yomitanwriter() = default;
yomitanwriter::~yomitanwriter() = default;

void yomitanwriter::discard() {
    if (zip_) zip_->discard();
}

bool yomitanwriter::writefile(const std::string &name, const std::string &bytes) {
    if (!zip_->open(name, true) || !zip_->write(bytes) || !zip_->close())
        return sysfail(zip_->path());
    return true;
}

bool yomitanwriter::begin(const std::string &path, const exportinfo &info) {
    if (begun_) return false;
    begun_ = true;
    path_ = path;
    zip_ = std::make_unique<zipout>();
    if (!zip_->create(path)) return sysfail(path);
    showas(zip_->path(), path_);
    for (const exporttag &t : info.tags)
        if (tagnames_.insert(tagname(t.name)).second)
            tags_.push_back({tagname(t.name), t.category, t.notes});
    std::string index = "{\"title\":";
    quoteinto(info.title, index);
    index += ",\"revision\":";
    quoteinto(info.revision, index);
    index += ",\"format\":3,\"sequenced\":true";
    if (!info.description.empty()) {
        index += ",\"description\":";
        quoteinto(info.description, index);
    }
    if (!info.url.empty()) {
        index += ",\"url\":";
        quoteinto(info.url, index);
    }
    index += "}\n";
    return writefile("index.json", index);
}

bool yomitanwriter::closebank() {
    if (open_ == bank::none) return true;
    open_ = bank::none;
    if (!zip_->write("\n]\n") || !zip_->close()) return sysfail(zip_->path());
    return true;
}

bool yomitanwriter::row(bank b, const std::string &json) {
    if (open_ != b || inbank_ >= yomitanbankrows) {
        if (!closebank()) return false;
        const uint32_t n = b == bank::term ? ++termbanks_ : ++kanjibanks_;
        const std::string name = std::string(b == bank::term ? "term_bank_" : "kanji_bank_") +
                                 std::to_string(n) + ".json";
        if (!zip_->open(name, true) || !zip_->write("[")) return sysfail(zip_->path());
        open_ = b;
        inbank_ = 0;
    }
    if (!zip_->write(inbank_ ? ",\n" : "\n") || !zip_->write(json)) return sysfail(zip_->path());
    inbank_++;
    return true;
}

bool yomitanwriter::picture(const exportmedia &m, const std::string &name, bool &is) {
    if (auto it = seen_.find(name); it != seen_.end()) {
        is = it->second;
        return true;
    }
    rofile f;
    char head[picheadsize] = {};
    if (!f.open(m.path.c_str()) || f.size() < 0) return sysfail(m.path);
    const size_t n = size_t(std::min<int64_t>(f.size(), int64_t(sizeof head)));
    if (n > 0 && !f.readat(0, head, n)) return sysfail(m.path);
    is = pictype(std::string_view(head, n)).has_value();
    seen_.emplace(name, is);
    if (is)
        pictures_.emplace_back(name, m.path);
    else
        counts_.notpicture++;
    return true;
}

bool yomitanwriter::entry(const exportentry &e) {
    if (failed() || !begun_) return false;
    exportintr();
    counts_.entries++;
    std::vector<std::string> pics;
    for (const exportmedia &m : e.media) {
        const std::string name = medianame(m);
        if (name.empty()) return fail(exporterror::unsafename, m.path);
        bool is = false;
        if (!picture(m, name, is)) return false;
        if (is && std::find(pics.begin(), pics.end(), name) == pics.end()) pics.push_back(name);
    }
    std::vector<std::string> tags;
    for (const std::string &t : e.tags) {
        std::string n = tagname(t);
        if (n.empty() || std::find(tags.begin(), tags.end(), n) != tags.end()) continue;
        if (tagnames_.insert(n).second) tags_.push_back({n, "", ""});
        tags.push_back(std::move(n));
    }
    // What every row of the entry shares after its form and reading.
    std::string tail = ",\"\",";
    quoteinto(rulenames(e.rules), tail);
    tail += ",0,";
    tail += glossary(e.text, pics);
    tail += ',';
    tail += std::to_string(counts_.entries);
    tail += ',';
    quoteinto(joined(tags), tail);
    tail += ']';

    // A headword of a reading alone is its own term.
    std::vector<std::string> forms = e.head.forms;
    const std::string &reading = e.head.reading;
    if (forms.empty() && !reading.empty()) forms.push_back(reading);
    std::string json;
    for (const std::string &f : forms) {
        json.clear();
        json += '[';
        quoteinto(f, json);
        json += ',';
        quoteinto(reading == f ? std::string_view() : std::string_view(reading), json);
        json += tail;
        if (!row(bank::term, json)) return false;
        counts_.terms++;
    }
    return true;
}

bool yomitanwriter::kanji(const exportkanji &k) {
    if (failed() || !begun_) return false;
    exportintr();
    if (k.character.empty()) return true;
    std::string json = "[";
    quoteinto(k.character, json);
    json += ',';
    quoteinto(joined(k.on), json);
    json += ',';
    quoteinto(joined(k.kun), json);
    json += ',';
    std::vector<std::string> tags;
    for (const std::string &t : k.tags)
        tags.push_back(tagname(t));
    quoteinto(joined(tags), json);
    json += ",[";
    bool first = true;
    for (const std::string &m : k.meanings) {
        if (m.empty()) continue;
        if (!first) json += ',';
        first = false;
        quoteinto(m, json);
    }
    json += "],{";
    if (k.strokes > 0) json += "\"strokes\":\"" + std::to_string(k.strokes) + "\"";
    if (!k.radical.empty()) {
        if (k.strokes > 0) json += ',';
        json += "\"radical\":";
        quoteinto(k.radical, json);
    }
    json += "}]";
    stats_ |= k.strokes > 0 || !k.radical.empty();
    for (const std::string &t : tags)
        if (!t.empty() && tagnames_.insert(t).second) tags_.push_back({t, "", ""});
    if (!row(bank::kanji, json)) return false;
    counts_.kanji++;
    return true;
}

bool yomitanwriter::commit() {
    if (failed() || !begun_) return false;
    if (!closebank()) return false;
    std::string bank = "[";
    auto tagrow = [&](std::string_view name, std::string_view category, std::string_view notes) {
        bank += bank.size() > 1 ? ",\n" : "\n";
        bank += '[';
        quoteinto(name, bank);
        bank += ',';
        quoteinto(category, bank);
        bank += ",0,";
        quoteinto(notes, bank);
        bank += ",0]";
    };
    for (const exporttag &t : tags_)
        tagrow(t.name, t.category, t.notes);
    if (stats_) {
        tagrow("strokes", "misc", "\xe7\x94\xbb\xe6\x95\xb0"); // 画数
        tagrow("radical", "misc", "\xe9\x83\xa8\xe9\xa6\x96"); // 部首
    }
    bank += "\n]\n";
    if (!writefile("tag_bank_1.json", bank)) return false;
    for (const auto &[name, from] : pictures_) {
        exportintr();
        // Stored as it is: most pictures are compressed already.
        const int64_t size = filesize(from.c_str());
        bool wrote = true;
        if (!zip_->open(name, false, size >= 0xFFFFFFFFll)) return sysfail(zip_->path());
        if (!readblocks(from, [&](std::string_view b) { return wrote = zip_->write(b); }))
            return sysfail(wrote ? from : zip_->path());
        if (!zip_->close()) return sysfail(zip_->path());
        counts_.media++;
    }
    exportintr();
    if (!zip_->commit()) return sysfail(path_);
    return true;
}
