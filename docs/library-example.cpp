// Looks up each word given after the dictionary's directory and prints the
// headword and the first line of every entry found, in UTF-8.
#include <cstdio>
#include <string>

#include "api/kotomaru.h"
#include "text/gaiji.h"

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR WORD...\n", argv[0]);
        return 1;
    }
    loadgaiji(); // the substitutes of the external characters
    const kotomaru::dictionary dict({argv[1]});
    if (!dict.searchable()) {
        std::fprintf(stderr, "%s: no dictionary in %s\n", argv[0], argv[1]);
        return 1;
    }
    kotomaru::searcher search(dict); // one per thread
    request rq;                      // the main text, its whole index
    rq.code = kcodeutf8;             // the words are typed in UTF-8
    for (int i = 2; i < argc; i++) {
        const kotomaru::results found = search.find(argv[i], rq);
        for (const kotomaru::result &r : found.items) {
            const std::string text = kotomaru::utf8(r.text);
            std::printf("%s\t%s\n", argv[i], text.substr(0, text.find('\n')).c_str());
        }
        for (const std::string &m : found.messages)
            std::fprintf(stderr, "%s", kotomaru::utf8(m).c_str());
    }
    return 0;
}
