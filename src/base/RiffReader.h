#pragma once
// The chunks of a RIFF file (WAV and its kin), one at a time. No stated
// size is trusted: a chunk whose body runs past the end of the data comes
// with what is there, marked cut, and is the last one.

#include "base/ByteReader.h"

#include <cstdint>
#include <optional>

namespace mirtos {

struct RiffChunk {
    QByteArrayView id;      // four bytes
    std::uint32_t size = 0; // as its header states it
    QByteArrayView body;    // what the data holds of it: all unless cut

    bool cut() const { return body.size() < static_cast<qsizetype>(size); }
};

class RiffReader {
public:
    // `form` is the four-byte type after the file's header ("WAVE"). The size
    // in that header is not used: writers that stream leave it wrong.
    RiffReader(QByteArrayView data, QByteArrayView form) : r_(data)
    {
        const auto riff = r_.readBytes(4);
        const auto size = r_.readI32();
        const auto type = r_.readBytes(4);
        valid_ = riff && *riff == "RIFF" && size && type && *type == form;
        over_ = !valid_;
    }

    // Whether the data starts as a RIFF file of the form asked for.
    bool valid() const { return valid_; }

    // The next chunk; nothing at the end of the data, after a cut chunk, or
    // where fewer bytes remain than a chunk's header takes.
    std::optional<RiffChunk> next()
    {
        if (over_ || r_.atEnd()) {
            over_ = true;
            return std::nullopt;
        }
        const auto id = r_.readBytes(4);
        const auto size = r_.readI32();
        if (!id || !size) {
            over_ = damaged_ = true;
            return std::nullopt;
        }
        RiffChunk chunk{*id, static_cast<std::uint32_t>(*size), {}};
        const qsizetype held = qMin<qsizetype>(static_cast<qsizetype>(chunk.size), r_.remaining());
        chunk.body = *r_.readBytes(held);
        if (chunk.cut()) {
            over_ = damaged_ = true;
            return chunk;
        }
        // Chunks are padded to even sizes; a last pad byte left off is no damage.
        if (chunk.size & 1)
            r_.skip(1);
        return chunk;
    }

    // Whether the walk ended on a cut chunk or a cut chunk header rather than
    // at the end of the data.
    bool damaged() const { return damaged_; }

private:
    ByteReader r_;
    bool valid_ = false;
    bool over_ = false;
    bool damaged_ = false;
};

} // namespace mirtos
