#pragma once
// Small helpers the sound tests share.

#include "MidiBytes.h"
#include "sound/SdlSoundBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

#include <gtest/gtest.h>

namespace mirtos::test {

// A file under tests/data.
inline QString dataFile(const char *name)
{
    return QStringLiteral(MIRTOS_SOURCE_DIR "/tests/data/") + QString::fromLatin1(name);
}

// Runs the real event loop until `done` or the limit, without a nested loop
// in the code under test. The limit only keeps a broken build from hanging;
// no result depends on it.
inline constexpr int kNoHang = 30000;
template <typename Pred> bool runUntil(Pred done, int limitMs = kNoHang)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// A suite on the real mixer (SDL's dummy driver in tests): one backend for
// the whole suite, opened before its first test.
class SdlBackendSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { backend = new SdlSoundBackend; }
    static void TearDownTestSuite()
    {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(backend->ready()) << "the dummy driver always opens"; }
    static inline SdlSoundBackend *backend = nullptr;
};

} // namespace mirtos::test
