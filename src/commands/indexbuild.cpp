// The messages the index builders share.
#include "commands/indexbuild.h"

#include <cstdio>

#include "base/settings.h"
#include "text/fail.h"
#include "text/output.h"

void putcreatefail(const char *outname) {
    putfailf("%s: インデックスファイル %s が新規作成できません\n", progname, outname);
}

void putheaderfail() {
    putfailf("%s: インデックスファイルヘッダーが読めません\n", progname);
}

void putfinished(std::time_t start) {
    const std::time_t end = std::time(nullptr);
    // A clock set back during the build, or one that cannot be read (-1), counts as 0 seconds, not
    // a negative time.
    const long secs = end > start ? long(end - start) : 0;
    // Minutes are not carried into hours: 3725 seconds print as 62分05秒.
    putmsgf("処理が終了しました (経過時間: %d分%02d秒)\n", int(secs / 60), int(secs % 60));
    std::fputc('\n', stdout);
}
