// The table of export formats.
#include "files/exportformats.h"

#if KOTOMARU_EXPORTFORMATS
#include "files/dictdwrite.h"
#include "files/stardictwrite.h"
#include "files/yomitanwrite.h"
#endif

namespace {

#if KOTOMARU_EXPORTFORMATS
// Each instantiation fits the plain function pointer in a row, so a writer exists only once that
// row's make is called.
template <class W> std::unique_ptr<exportwriter> make() {
    return std::make_unique<W>();
}

constexpr exportformat formats[] = {
    {"yomitan", false, true, make<yomitanwriter>},
    {"stardict", true, false, make<stardictwriter>},
    {"dictd", true, false, make<dictdwriter>},
};
#endif

} // namespace

std::span<const exportformat> exportformats() {
#if KOTOMARU_EXPORTFORMATS
    return formats;
#else
    // The empty span makes findexportformat give null for every name.
    return {};
#endif
}

const exportformat *findexportformat(std::string_view name) {
    // By reference, so the pointer returned is to the static row, not to a loop copy.
    for (const exportformat &f : exportformats())
        if (name == f.name) return &f;
    return nullptr;
}
