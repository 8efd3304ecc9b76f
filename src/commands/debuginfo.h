// Debug dispatch (-z) and the -zh file header report.
#pragma once

int debuginfo(int letter);
