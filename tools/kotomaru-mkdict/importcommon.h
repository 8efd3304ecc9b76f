// Helpers shared by the EDICT and KANJIDIC importers.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "diag.h"

struct importstats {
    long lines = 0, skipped = 0, substituted = 0;
};

// Warnings printed per file; further skipped lines are only counted.
constexpr long maxwarnings = 10;

// Calls fn for every non-empty line (number from 1, without its line end),
// with progress; false when the file cannot be read or on an interrupt.
bool eachline(const std::string &path, const char *what, importstats &st,
              const std::function<void(long, std::string_view)> &fn);
// Counts a skipped line and warns about the first few.
void skipline(importstats &st, const srcpos &at, const char *fmt, ...)
    __attribute__((format(KOTOMARU_PRINTF, 3, 4)));
// UTF-8 to Shift-JIS: strictly (headwords and readings), or with 〓 for a
// character that has no form (glosses), counted in st.
bool tosjisstrict(std::string_view u8, std::string &out, char32_t *bad);
std::string tosjissubst(std::string_view u8, importstats &st);
void importsummary(const char *what, const std::string &path, const importstats &st, long made,
                   const char *unit);
// A line of the imported file's header (Shift-JIS), for the colophon.
void addcredit(const std::string &sjis);
