// Handwritten kanji read by zinnia with a model of its kind (Debian's
// tegaki-zinnia-japanese): the recognizer the page's /api/handwriting asks.
#pragma once

#include <string>

#include "web/webapi.h"

// Where Debian's package puts the Japanese model.
constexpr char handwritingmodel[] = "/usr/share/tegaki/models/zinnia/handwriting-ja.model";

// The recognizer of the model in the file path; empty when it cannot be
// opened (not installed, or no model of zinnia's).
webrecognizer handwritingopen(const std::string &path);
