// Pictures told by their signatures.
#include "files/picture.h"

// Tests signatures in turn; the views returned point at literals, so they outlive h.
std::optional<std::string_view> pictype(std::string_view h) {
    auto starts = [&](std::string_view m, size_t at = 0) {
        // The size test comes first because substr throws when at exceeds the size.
        return h.size() >= at + m.size() && h.substr(at, m.size()) == m;
    };
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xff\xd8\xff")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    // RIFF also opens WAV files, so bytes 8 to 11 decide.
    if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
    if (starts("BM") && h.size() >= 14) return "image/bmp";
    return std::nullopt;
}
