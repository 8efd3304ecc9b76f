// Yomitan writer: the export as one zip file of JSON banks (format 3) and
// the pictures the entries show.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/exportrec.h"

// The most rows one term or kanji bank holds.
constexpr uint32_t yomitanbankrows = 10000;

// A JSON string of UTF-8 text, quoted; a byte that is no part of a UTF-8
// character becomes U+FFFD.
std::string jsonquote(std::string_view s);

class yomitanwriter final : public exportwriter {
  public:
    yomitanwriter();
    ~yomitanwriter() override;
    // path: the zip file to write.
    bool begin(const std::string &path, const exportinfo &info) override;
    bool entry(const exportentry &e) override;
    bool kanji(const exportkanji &k) override;
    bool commit() override;

  private:
    class zipout;
    void discard() override;
    enum class bank { none, term, kanji };
    bool row(bank b, const std::string &json);
    bool closebank();
    bool writefile(const std::string &name, const std::string &bytes);
    // Whether the file is a picture, checked once per name.
    bool picture(const exportmedia &m, const std::string &name, bool &is);

    std::unique_ptr<zipout> zip_;
    std::string path_;
    bool begun_ = false;
    std::vector<exporttag> tags_; // declared, then any other an entry names
    std::set<std::string> tagnames_;
    bool stats_ = false; // a kanji row has stats: their tags go in the bank
    bank open_ = bank::none;
    uint32_t inbank_ = 0, termbanks_ = 0, kanjibanks_ = 0;
    std::map<std::string, bool> seen_; // media names checked: whether a picture
    std::vector<std::pair<std::string, std::string>> pictures_; // name, path: stored at commit
};
