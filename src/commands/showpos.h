// Position display (page.offset terms) and the full-text print (-p).
#pragma once

int showpos(const char *term);
int showall();
