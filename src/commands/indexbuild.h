// What the program's two index builders (the suffix index, -f, and the
// spelling index, --build-spelling) say alike.
#pragma once

#include <ctime>

// "%s: インデックスファイル %s が新規作成できません": the new index could not
// be made or written; a failure of the run.
void putcreatefail(const char *outname);
// "%s: インデックスファイルヘッダーが読めません": the forward index's header
// cannot be had, or describes pages that its file does not have (a copy
// cut short); a failure of the run.
void putheaderfail();
// The closing lines of a build that ran to its end: the time since start
// in minutes and seconds, then an empty line.
void putfinished(std::time_t start);
