// Saving, a missing file and failed saves: OptionFilesTest.cpp.
#include "settings/RemoteOptions.h"

#include "../TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mirtos {
namespace {

TEST(RemoteOptionsFile, AValueThatCannotBeReadKeepsItsDefault)
{
    struct Case {
        const char *name;
        QByteArray file;
        RemoteOptions expected;
    };
    const Case cases[] = {
        {"every value", "[remote]\nenabled=TRUE\nport= 1024 \nlan=True\n", {true, 1024, true}},
        {"the highest port", "[remote]\nport=65535\n", {false, 65535, false}},
        {"an empty file", "", {}},
        {"another section", "[board]\nenabled=true\nport=9000\n", {}},
        {"a port below 1024", "[remote]\nenabled=true\nport=80\n", {true, 8080, false}},
        {"a port above 65535", "[remote]\nport=65536\n", {}},
        {"a port that is no number", "[remote]\nport=eighty\nlan=true\n", {false, 8080, true}},
        {"a list", "[remote]\nport=9000, 9001\nenabled=true\n", {true, 8080, false}},
        {"a switch neither true nor false", "[remote]\nenabled=1\nlan=yes\nport=9000\n", {false, 9000, false}},
        {"a typed value", "[remote]\nport=@Variant(\\0\\0\\0\\x2\\0\\0#()\nenabled=true\n", {true, 8080, false}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirtos.remote.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::writeFile(path, c.file));
        RemoteOptions read{true, 4000, true}; // what cannot be read takes the default, not this
        ASSERT_TRUE(read.load(path));
        EXPECT_EQ(read.enabled, c.expected.enabled);
        EXPECT_EQ(read.port, c.expected.port);
        EXPECT_EQ(read.lan, c.expected.lan);
    }
}

} // namespace
} // namespace mirtos
