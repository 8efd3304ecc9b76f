// Raw deflate on worker threads: the pieces come back in the order given,
// each inflates on its own, one after another they are one stream that the
// last piece ends; the CRCs join to the whole data's; a callback that fails
// stops the queue. Checked with zlib's inflate.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "files/deflatequeue.h"
#include "support/inflate.h"

namespace {

// Pieces of text and of noise, of many lengths (an empty one too).
std::vector<std::string> pieces(size_t n) {
    std::mt19937 g(11);
    std::vector<std::string> v;
    for (size_t i = 0; i < n; i++) {
        std::string s;
        const size_t len = i == 3 ? 0 : g() % 70000;
        while (s.size() < len)
            s += i % 2 ? std::string(1, char(g())) : "piece " + std::to_string(i) + " of text; ";
        s.resize(len);
        v.push_back(s);
    }
    return v;
}

TEST(deflatequeue, inorderandwhole) {
    const std::vector<std::string> in = pieces(60);
    std::string all, stream;
    for (const std::string &p : in)
        all += p;
    std::vector<int> tags;
    uint32_t crc = 0;
    size_t i = 0;
    deflatequeue q(Z_DEFAULT_COMPRESSION, [&](deflatequeue::piece &p) {
        tags.push_back(p.tag);
        bool end = true;
        EXPECT_EQ(inflated(p.data, end), in[i]) << "piece " << i << " inflates on its own";
        EXPECT_EQ(end, p.last) << "piece " << i;
        EXPECT_EQ(p.size, in[i].size());
        crc = crc32join(crc, p.crc, p.size);
        stream += p.data;
        i++;
        return true;
    });
    for (size_t k = 0; k < in.size(); k++) {
        deflatequeue::piece p;
        p.data = in[k];
        p.tag = int(k);
        p.last = k + 1 == in.size();
        ASSERT_TRUE(q.add(std::move(p)));
    }
    ASSERT_TRUE(q.finish());
    ASSERT_EQ(tags.size(), in.size());
    for (size_t k = 0; k < tags.size(); k++)
        EXPECT_EQ(tags[k], int(k)) << "in the order given";
    bool end = false;
    EXPECT_EQ(inflated(stream, end), all) << "one stream";
    EXPECT_TRUE(end) << "that the last piece ends";
    EXPECT_EQ(crc, crc32(0, reinterpret_cast<const Bytef *>(all.data()), uInt(all.size())));
}

TEST(deflatequeue, failingcallbackstops) {
    int calls = 0;
    deflatequeue q(1, [&](deflatequeue::piece &) { return ++calls < 3; });
    bool ok = true;
    for (int k = 0; k < 100 && ok; k++) {
        deflatequeue::piece p;
        p.data = std::string(1000, 'a');
        ok = q.add(std::move(p));
    }
    ok = ok && q.finish();
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 3) << "nothing is handed back after the failure";
    deflatequeue::piece p;
    EXPECT_FALSE(q.add(std::move(p)));
    EXPECT_FALSE(q.finish());
}

} // namespace
