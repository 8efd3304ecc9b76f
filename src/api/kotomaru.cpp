// The embedding interface: the dictionary's facts, the searchers and the
// writer that gathers results as values.
#include "api/kotomaru.h"

#include <utility>

#include "base/byteorder.h"
#include "commands/terms.h"
#include "text/output.h"
#include "text/runconv.h"
#include "text/utf8.h"

namespace kotomaru {

namespace {

bool has(const dirlist &dirs, const char *subdir, const char *name) {
    return findfile(dirs, subdir, name).has_value();
}

// Results gathered as values; an entry's links follow it.
class gather final : public resultwriter {
  public:
    explicit gather(results &r) : r_(r) {}
    void refused() override { r_.refused = true; }
    void heading(const resultheading &) override {}
    void columns(resultcols, int) override {}
    void entry(const resultentry &e) override {
        result x;
        x.kind = result::what::entry;
        if (e.head) x.head = *e.head;
        x.pos = e.pos;
        if (e.text) {
            x.text = e.text;
        } else {
            storedtext(e.stored, x.text);
        }
        r_.items.push_back(std::move(x));
    }
    void link(int, const std::string &path) override {
        if (!r_.items.empty()) r_.items.back().links.push_back(path);
    }
    void linksdone(int) override {}
    void keyline(const char *key, long count) override {
        result x;
        x.kind = result::what::key;
        x.head = key;
        x.count = count;
        r_.items.push_back(std::move(x));
    }
    void headline(std::string_view head, long page, long offset, bool kanjiform) override {
        result x;
        x.kind = result::what::headword;
        x.head = head;
        x.pos = {static_cast<uint32_t>(page), static_cast<uint32_t>(offset)};
        x.kanjiform = kanjiform;
        r_.items.push_back(std::move(x));
    }
    void radicalline(std::string_view, long) override {}
    void closing(uint64_t count, bool) override { r_.count += count; }
    void failure(const char *msg) override { r_.messages.emplace_back(msg ? msg : ""); }

  private:
    results &r_;
};

} // namespace

dictionary::dictionary(dirlist dirs)
    : dirs_(std::move(dirs)), menus_(menucount), indexes_(idxcount) {
    // The files' fields are read in the host's byte order, which the
    // program tests at its start: an embedding program need not.
    testbyteorder();
    for (int m = 0; m < menucount; m++)
        menus_[m] = has(dirs_, datadir, menutab[m].datname);
    for (int i = 0; i < idxcount; i++)
        indexes_[i] = menus_[menumain] && has(dirs_, indexdir, idxtab[i].idxname) &&
                      has(dirs_, listdir, idxtab[i].lstname);
}

bool dictionary::hasmenu(int menu) const {
    return menu >= 0 && menu < menucount && menus_[menu];
}

bool dictionary::hasindex(int index) const {
    return index >= 0 && index < idxcount && indexes_[index];
}

searcher::searcher(const dictionary &d, bool keep) : searcher(d.dirs(), keep) {}

searcher::searcher(dirlist dirs, bool keep) : s_(std::move(dirs)) {
    testbyteorder();
    s_.keepfiles(keep);
}

bool searcher::select(const request &rq, msgsink &out) {
    if (menu_ == rq.menu && index_ == rq.index) return true;
    const routeto route(s_, out);
    if (!termsetup(s_, rq)) return false;
    menu_ = rq.menu;
    index_ = rq.index;
    return true;
}

int searcher::search(const char *term, const request &rq, resultwriter &out) {
    if (!select(rq, out)) return -1;
    return searchterm(term, s_, rq, out);
}

results searcher::find(const char *term, const request &rq) {
    results r;
    gather g(r);
    search(term, rq, g);
    return r;
}

std::string utf8(std::string_view internal) {
    std::string out;
    textutf8(out, internal);
    return out;
}

} // namespace kotomaru
