// Multimedia links: reference lines for the link marks of an entry.
#pragma once

#include <cstdint>

int showlinks(uint32_t page, uint32_t offset, const char *text);
int infdone();
