// Storage of the settings record and the program's identity strings.
#include "base/settings.h"

settingsrec settings;

const char *const progname = "kotomaru";
const char *const progversion = "1.0";
const char *const progdate = "1998/07/20";

void settingsreset() {
    settings = settingsrec{};
}
