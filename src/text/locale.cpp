// The user's character set, as the system tells it, as an output code.
#include "text/locale.h"

#include <string>

#include "base/settings.h"
#include "base/sysio.h"
#include "text/codes.h"

int16_t localekcode() {
    const std::string codeset = sysusercodeset();
    if (codeset.empty()) return kcodesjis;
    return outcodeofcodeset(codeset.c_str());
}
