// Raw deflate data inflated with zlib, for the tests of the writers that
// compress (only built where the export formats are).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <zlib.h>

// in inflated from its start (up to 8 MiB of output); end: whether it ended
// the stream. Every byte of in must be taken.
inline std::string inflated(std::string_view in, bool &end) {
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, -MAX_WBITS), Z_OK);
    std::string out(8 << 20, '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.data()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int r = inflate(&zs, Z_SYNC_FLUSH);
    end = r == Z_STREAM_END;
    EXPECT_TRUE(r == Z_OK || r == Z_STREAM_END) << r;
    EXPECT_EQ(zs.avail_in, 0u) << "the bytes were not all taken";
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    return out;
}
