// What a multimedia file is by its first bytes: a still picture in one of
// the formats that browsers and dictionary programs display, or none. The
// web page's media and the exports share the rule.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

// The bytes pictype needs to tell every format it knows.
constexpr size_t picheadsize = 16;

// The media type of a file by its first bytes (up to picheadsize), when it is
// a picture in PNG, JPEG, GIF, WebP or BMP; none otherwise.
std::optional<std::string_view> pictype(std::string_view head);
