// Suffix-match index builder (-f).
#pragma once

int buildrevidx(const char *outname, int step);
const char *kanaread(const char *text);
const char *revchars(const char *text);
const char *findchars(const char *text, const char *set);
