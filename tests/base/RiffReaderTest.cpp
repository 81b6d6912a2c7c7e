#include "base/RiffReader.h"

#include "base/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace mirtos {
namespace {

// A chunk header stating `size`, then `body` as it stands.
QByteArray chunk(const char *id, std::uint32_t size, const QByteArray &body)
{
    ByteWriter w;
    w.writeBytes(QByteArrayView(id, 4));
    w.writeI32(static_cast<std::int32_t>(size));
    w.writeBytes(body);
    return w.take();
}

QByteArray wave(const QByteArray &chunks)
{
    return "RIFF" + QByteArray("\x10\0\0\0", 4) + "WAVE" + chunks;
}

// "id size/held" for every chunk the walk hands over.
std::string walk(RiffReader &riff)
{
    std::string seen;
    while (const auto c = riff.next()) {
        if (!seen.empty())
            seen += ", ";
        seen +=
            c->id.toByteArray().toStdString() + ' ' + std::to_string(c->size) + '/' + std::to_string(c->body.size());
    }
    return seen;
}

TEST(RiffReader, WalksChunksWithoutTrustingTheirSizes)
{
    const QByteArray fmt = chunk("fmt ", 4, "abcd");
    const struct {
        const char *what;
        QByteArray data;
        bool valid;
        const char *chunks;
        bool damaged;
    } cases[] = {
        {"format and data", wave(fmt + chunk("data", 2, "xy")), true, "fmt  4/4, data 2/2", false},
        {"an odd chunk's pad byte is passed over",
         wave(chunk("LIST", 3, QByteArray("abc\0", 4)) + chunk("data", 1, "z")), true, "LIST 3/3, data 1/1", false},
        {"the last pad byte left off", wave(fmt + chunk("data", 3, "xyz")), true, "fmt  4/4, data 3/3", false},
        {"a chunk header cut short", wave(fmt + "dat"), true, "fmt  4/4", true},
        {"a chunk size cut short", wave(fmt + QByteArray("data\x02\0", 6)), true, "fmt  4/4", true},
        {"a size past the end", wave(fmt + chunk("data", 1000, "xyz") + chunk("LIST", 0, {})), true,
         "fmt  4/4, data 1000/11", true},
        {"a size of 4 GiB", wave(chunk("data", 0xFFFFFFFF, "xyz")), true, "data 4294967295/3", true},
        {"no format chunk", wave(chunk("data", 2, "xy")), true, "data 2/2", false},
        {"no data chunk", wave(fmt + chunk("LIST", 0, {})), true, "fmt  4/4, LIST 0/0", false},
        {"no chunks", wave({}), true, "", false},
        {"another form", QByteArray(wave(fmt)).replace(8, 4, "AVI "), false, "", false},
        {"not RIFF", QByteArray(wave(fmt)).replace(0, 4, "RIFX"), false, "", false},
        {"a header cut short", QByteArray("RIFF\x10\0\0\0WAV", 11), false, "", false},
        {"nothing", {}, false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        RiffReader riff(c.data, "WAVE");
        EXPECT_EQ(riff.valid(), c.valid);
        EXPECT_EQ(walk(riff), c.chunks);
        EXPECT_EQ(riff.damaged(), c.damaged);
        EXPECT_FALSE(riff.next()) << "the walk stays over";
    }
}

TEST(RiffReader, ACutChunkIsMarkedAndHoldsWhatIsThere)
{
    const QByteArray data = wave(chunk("data", 10, "abc"));
    RiffReader riff(data, "WAVE");
    const auto c = riff.next();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->cut());
    EXPECT_EQ(c->body, "abc");
    const QByteArray full = wave(chunk("data", 3, "abc"));
    RiffReader whole(full, "WAVE");
    const auto w = whole.next();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->cut());
}

} // namespace
} // namespace mirtos
