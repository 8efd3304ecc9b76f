// The zinnia recognizer behind the page's handwriting: the model is opened
// once (zinnia maps it) and shared by the worker threads, which take turns
// at it; a character of a few strokes is read in about a millisecond.
#include "kotomaru-web/handwriting.h"

#include <zinnia.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

struct recognizer {
    std::unique_ptr<zinnia::Recognizer> r{zinnia::Recognizer::create()};
    std::mutex lock; // over r
};

} // namespace

webrecognizer handwritingopen(const std::string &path) {
    auto z = std::make_shared<recognizer>();
    if (!z->r || !z->r->open(path.c_str())) return {};
    return [z](const webink &ink, size_t n) {
        std::vector<std::string> out;
        std::unique_ptr<zinnia::Character> c(zinnia::Character::create());
        if (!c) return out;
        c->set_width(static_cast<size_t>(ink.width));
        c->set_height(static_cast<size_t>(ink.height));
        for (size_t s = 0; s < ink.strokes.size(); s++)
            for (const auto &[x, y] : ink.strokes[s])
                c->add(s, x, y);
        const std::lock_guard<std::mutex> hold(z->lock);
        std::unique_ptr<zinnia::Result> got(z->r->classify(*c, n));
        if (!got) return out;
        for (size_t i = 0; i < got->size(); i++)
            out.emplace_back(got->value(i));
        return out;
    };
}
