#pragma once
// Bounds-checked little-endian reading of binary data. Every read says
// whether the bytes were there; nothing is ever read past the end.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace mirtos {

class ByteReader {
public:
    explicit ByteReader(QByteArrayView data) : data_(data) {}

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }

    std::optional<std::int16_t> readI16()
    {
        const auto v = readU16();
        if (!v)
            return std::nullopt;
        return static_cast<std::int16_t>(*v);
    }

    std::optional<std::uint16_t> readU16()
    {
        if (remaining() < 2)
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(data_.data() + pos_);
        pos_ += 2;
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }

    std::optional<std::int32_t> readI32()
    {
        if (remaining() < 4)
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(data_.data() + pos_);
        pos_ += 4;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                         (static_cast<std::uint32_t>(p[2]) << 16) |
                                         (static_cast<std::uint32_t>(p[3]) << 24));
    }

    // An unsigned big-endian integer of 1 to 4 bytes (formats such as MIDI
    // store their numbers that way).
    std::optional<std::uint32_t> readBigEndian(int bytes)
    {
        if (bytes < 1 || bytes > 4 || remaining() < bytes)
            return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | static_cast<unsigned char>(data_[pos_++]);
        return v;
    }

    // Moves on by `count` bytes; false (and no move) when fewer remain.
    bool skip(qsizetype count) { return readBytes(count).has_value(); }

    // `count` bytes, or nothing when fewer remain. The count is never trusted
    // beyond the data: a huge count simply fails.
    std::optional<QByteArrayView> readBytes(qsizetype count)
    {
        if (count < 0 || remaining() < count)
            return std::nullopt;
        const QByteArrayView v = data_.sliced(pos_, count);
        pos_ += count;
        return v;
    }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
};

} // namespace mirtos
