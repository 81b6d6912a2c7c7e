#pragma once
// Little-endian writing of binary data, the counterpart of ByteReader for the
// files the program writes back (the settings file, fare files).

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <utility>

namespace mirtos {

class ByteWriter {
public:
    void writeI16(std::int16_t v) { writeU16(static_cast<std::uint16_t>(v)); }
    void writeU16(std::uint16_t v)
    {
        data_.append(static_cast<char>(v & 0xFF));
        data_.append(static_cast<char>((v >> 8) & 0xFF));
    }
    void writeI32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            data_.append(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
    void writeBytes(QByteArrayView bytes) { data_.append(bytes); }

    const QByteArray &data() const { return data_; }
    QByteArray take() { return std::move(data_); }

private:
    QByteArray data_;
};

} // namespace mirtos
