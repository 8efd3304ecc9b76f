// Writes the seed inputs of the fuzz targets, one file each, as
// DIR/TARGET/seed-NNN:   mkseeds DIR [TARGET...]   (no target: all of them);
// mkseeds --list names the targets, one a line.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "base/fileio.h"
#include "harness.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mkseeds DIR [TARGET...] | --list\n");
        return 2;
    }
    if (std::string(argv[1]) == "--list") {
        for (size_t i = 0; i < fuzztargetcount; i++)
            std::printf("%s\n", fuzztargets[i].name);
        return 0;
    }
    std::string dir = argv[1];
    std::vector<std::string> names;
    for (int i = 2; i < argc; i++)
        names.push_back(argv[i]);
    if (names.empty())
        for (size_t i = 0; i < fuzztargetcount; i++)
            names.push_back(fuzztargets[i].name);
    ::mkdir(dir.c_str(), 0755);
    for (const std::string &name : names) {
        if (!fuzzfind(name)) {
            std::fprintf(stderr, "mkseeds: no target %s\n", name.c_str());
            return 2;
        }
        std::string sub = dir + "/" + name;
        ::mkdir(sub.c_str(), 0755);
        std::vector<std::string> seeds = fuzzseeds(name);
        for (size_t i = 0; i < seeds.size(); i++) {
            char file[32];
            std::snprintf(file, sizeof file, "/seed-%03zu", i);
            if (savefile((sub + file).c_str(), seeds[i]) != 0) {
                std::perror((sub + file).c_str());
                return 1;
            }
        }
    }
    return 0;
}
