// Any bytes as a settings file: decoding must never read past the data or
// misbehave, and what it decodes must survive a write and a second read.
#include "settings/SettingsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    mirtos::SettingsRecord record;
    bool complete = false;
    mirtos::decodeSettings(bytes, record, &complete);
    mirtos::Options options;
    mirtos::GetOptionInfo(options, record);
    const QByteArray again = mirtos::encodeSettings(record);
    mirtos::SettingsRecord reread;
    if (mirtos::decodeSettings(again, reread, &complete) != mirtos::settingsFieldCount() || !complete)
        std::abort();
    return 0;
}
