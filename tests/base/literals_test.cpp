// The bytes the program holds for its Japanese literals: Shift-JIS as code
// page 932 encodes them. Pinned in hex, so that another compiler or another
// conversion table cannot change the program's messages without a failure.
#include <gtest/gtest.h>

#include "support/testutil.h"

TEST(literals, codepage932bytes) {
    struct row {
        const char *name;
        std::string literal, bytes;
    } rows[] = {
        {"a message", "辞書検索パスが設定されていません",
         h("8eab8f918c9f8df58370835882aa90dd92e882b382ea82c482a282dc82b982f1")},
        {"the memory message", "メモリーが足りません",
         h("83818382838a815b82aa91ab82e882dc82b982f1")},
        {"heading brackets", "《》", h("8173 8174")},
        // Characters whose code page 932 form differs from other Shift-JIS
        // tables: the wave dash, minus, parallel, not sign, the NEC and IBM
        // extensions, the full-width reverse solidus.
        {"table-dependent characters", "～－∥￢①髙＼", h("8160 817c 8161 81ca 8740 fbfc 815f")},
    };
    for (const row &r : rows)
        EXPECT_EQ(hexof(r.literal), hexof(r.bytes)) << r.name;
}

TEST(literals, programmessage) {
    // What the built program prints, not only what this test was compiled with.
    runresult r = runkotomaru({"taberu"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hexof(r.out),
              hexof("kotomaru: " +
                    h("8eab8f918c9f8df58370835882aa90dd92e882b382ea82c482a282dc82b982f1") + "\n"));
}
