// IDX layout helpers the writer and the suffix-index builder compose pages
// with: the tree rule, level positions, item and empty-slot bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/idxformat.h"
#include "support/testutil.h"

// Level counts run from the root down, and a level above the leaves has one page per pageitems
// pages below it, rounded up. Ten leaf pages of 3 items give 10, 4, 2, 1, hence {1, 2, 4, 10}; 33
// pages of 2 items would need 33, 17, 9, 5, 3, 2, 1.
TEST(idxformat, treerule) {
    struct row {
        uint64_t leafpages;
        uint32_t pageitems;
        int nlevels;
        std::vector<uint32_t> levels;
    } rows[] = {
        {1, 1, 1, {1}},
        {1, 32, 1, {1}},
        {2, 2, 2, {1, 2}},
        {3, 2, 3, {1, 2, 3}},
        {5, 2, 4, {1, 2, 3, 5}},
        {9, 3, 3, {1, 3, 9}},
        {10, 3, 4, {1, 2, 4, 10}},
        {17, 4, 4, {1, 2, 5, 17}},
        {32, 2, 6, {1, 2, 4, 8, 16, 32}},
        {33, 2, -1, {}}, // seven levels
        {2, 1, -1, {}},  // one item per page never shrinks
        {2, 0, -1, {}},
        {0x100000000ull, 2, -1, {}},
    };
    for (const auto &r : rows) {
        // The nines prove that idxtree writes the whole array: entries past the last level, and
        // the entire array after a refusal, must read 0.
        uint32_t lp[idxmaxlevels] = {9, 9, 9, 9, 9, 9};
        EXPECT_EQ(idxtree(r.leafpages, r.pageitems, lp), r.nlevels)
            << r.leafpages << "/" << r.pageitems;
        for (int i = 0; i < idxmaxlevels; i++) {
            uint32_t want = size_t(i) < r.levels.size() ? r.levels[i] : 0;
            EXPECT_EQ(lp[i], want) << r.leafpages << "/" << r.pageitems << " level " << i;
        }
    }
    // Zero items still take one leaf page; a ninth item starts a third page of four.
    EXPECT_EQ(idxleafpages(0, 4), 1u);
    EXPECT_EQ(idxleafpages(8, 4), 2u);
    EXPECT_EQ(idxleafpages(9, 4), 3u);
}

TEST(idxformat, positions) {
    idxlayout l;
    l.hdrsize = 100;
    l.pagesize = 0xFFFF;
    l.levelpages[0] = 0xFFFFFFFF;
    l.levelpages[1] = 0xFFFFFFFF;
    EXPECT_EQ(idxlevelpos(l, 0), 100u);
    // The product needs more than 32 bits, so positions have to be computed in 64.
    EXPECT_EQ(idxlevelpos(l, 1), 100u + 0xFFFFull * 0xFFFFFFFF);
    EXPECT_EQ(idxpagepos(l, 2, 3), 100u + 0xFFFFull * (2ull * 0xFFFFFFFF + 3));
}

TEST(idxformat, items) {
    idxlayout l;
    l.keysize = 4;
    l.itemsize = 14; // two bytes beyond the fields
    l.pageitems = 3;
    l.pagesize = 43; // one byte after the last slot
    l.nlevels = 1;
    ASSERT_TRUE(idxlayoutok(l));
    std::string page(43, 'x');
    auto *p = reinterpret_cast<unsigned char *>(page.data());
    // A short key is padded with NULs and a long one cut to keysize; the two spare bytes are
    // zeroed over the 'x' fill.
    idxputitem(idxslot(p, l, 0), l, "ab", 0x10, 2);
    idxputitem(idxslot(p, l, 1), l, "abcdef", 0x01020304, 0xFFFFFFFF);
    // Filling runs from the given slot to the end of the page, including the odd byte after the
    // last slot.
    idxfillempty(p, l, 2);
    EXPECT_EQ(hexof(page), hexof(h("61620000 10000000 02000000 0000"
                                   "61626364 04030201 ffffffff 0000"
                                   "ffffffff ffffffff ffffffff ffff ff")));
    EXPECT_EQ(idxlastused(p, l), 1);
    EXPECT_EQ(idxitemoffset(idxslot(p, l, 1), l), 0x01020304u);
    EXPECT_EQ(idxitemcount(idxslot(p, l, 0), l), 2u);
    EXPECT_TRUE(idxisempty(idxslot(p, l, 2)));
    idxfillempty(p, l, 0);
    EXPECT_EQ(idxlastused(p, l), -1);
    // Slots 0 and 1 are still empty here, so idxlastused must report the highest used slot, not
    // the end of an unbroken run.
    idxputitem(idxslot(p, l, 2), l, "z", 0, 0);
    EXPECT_EQ(idxlastused(p, l), 2);
}
