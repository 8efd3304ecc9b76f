// The output code of the user's locale: UTF-8, EUC-JP and Shift-JIS locales
// give their codes, C, POSIX and every other character set Shift-JIS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "base/settings.h"
#include "text/codes.h"
#include "text/locale.h"

TEST(locale, codesetnames) {
    struct row {
        const char *codeset;
        int16_t kcode;
    } rows[] = {
        {"UTF-8", kcodeutf8},
        {"utf8", kcodeutf8},
        {"EUC-JP", kcodeeuc},
        {"eucJP", kcodeeuc},
        {"ujis", kcodeeuc},
        {"eucJP-ms", kcodeeuc},
        {"Shift_JIS", kcodesjis},
        {"SJIS", kcodesjis},
        {"CP932", kcodesjis},
        {"WINDOWS-31J", kcodesjis},
        {"ANSI_X3.4-1968", kcodesjis}, // what the C locale reports
        {"ISO-8859-1", kcodesjis},
        {"EUC-KR", kcodesjis},
        {"", kcodesjis},
        {nullptr, kcodesjis},
    };
    for (const row &r : rows)
        EXPECT_EQ(outcodeofcodeset(r.codeset), r.kcode) << (r.codeset ? r.codeset : "null");
}

namespace {
// Sets the locale variables for one case and puts them back afterwards.
class localeenv {
  public:
    explicit localeenv(const std::map<std::string, std::string> &vars) {
        for (const char *v : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char *old = std::getenv(v);
            saved_[v] = old ? std::optional<std::string>(old) : std::nullopt;
            unsetenv(v);
        }
        for (const auto &[k, v] : vars)
            setenv(k.c_str(), v.c_str(), 1);
    }
    ~localeenv() {
        for (const auto &[k, v] : saved_)
            v ? setenv(k.c_str(), v->c_str(), 1) : unsetenv(k.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};
} // namespace

TEST(locale, fromtheenvironment) {
    struct row {
        std::map<std::string, std::string> vars;
        int16_t kcode;
    } rows[] = {
        {{}, kcodesjis},
        {{{"LC_ALL", "C"}}, kcodesjis},
        {{{"LC_ALL", "POSIX"}}, kcodesjis},
        {{{"LC_ALL", "C.UTF-8"}}, kcodeutf8},
        // Locales that need not be installed: the name's character set.
        {{{"LC_ALL", "ja_JP.eucJP"}}, kcodeeuc},
        {{{"LC_ALL", "ja_JP.SJIS"}}, kcodesjis},
        {{{"LC_ALL", "ja_JP.UTF-8@nosuch"}}, kcodeutf8},
        {{{"LC_ALL", "en_US.ISO-8859-1"}}, kcodesjis},
        // LC_ALL, then LC_CTYPE, then LANG; an empty one does not count.
        {{{"LC_ALL", "C"}, {"LANG", "C.UTF-8"}}, kcodesjis},
        {{{"LC_CTYPE", "ja_JP.eucJP"}, {"LANG", "C.UTF-8"}}, kcodeeuc},
        {{{"LC_ALL", ""}, {"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, kcodeutf8},
    };
    for (const row &r : rows) {
        std::string shown;
        for (const auto &[k, v] : r.vars)
            shown += k + "=" + v + " ";
        localeenv env(r.vars);
        EXPECT_EQ(localekcode(), r.kcode) << shown;
    }
}
