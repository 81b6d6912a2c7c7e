#include "farefile/FareKind.h"

#include "../QtPrinters.h"
#include "FareFixtures.h"

#include <gtest/gtest.h>

namespace mirtos {
namespace {

// The companion names hy3 writes are the names the program looks for, and
// names of other files are no fare file's.
TEST(FareKind, FileNames)
{
    const struct {
        FareKind kind;
        const char *file;
    } names[] = {{FareKind::Adult, "57.hy3"},
                 {FareKind::Child, "57.child.hy3"},
                 {FareKind::Ic, "57.ic.hy3"},
                 {FareKind::ChildIc, "57.childIc.hy3"}};
    for (const auto &n : names) {
        EXPECT_EQ(fareKindFileName(QStringLiteral("57"), n.kind), QString::fromLatin1(n.file));
        const auto parsed = parseFareFileName(QString::fromLatin1(n.file).toUpper());
        ASSERT_TRUE(parsed) << n.file;
        EXPECT_EQ(parsed->key, QStringLiteral("57"));
        EXPECT_EQ(parsed->kind, n.kind) << n.file;
    }
    for (const char *other : {"57tp.csv", ".hy3", ".child.hy3", "57.adult.hy3", "57.senior.hy3", "57.hy3.bak"})
        EXPECT_FALSE(parseFareFileName(QString::fromLatin1(other))) << other;
}

TEST(FareKind, NamesAndLabels)
{
    for (FareKind kind : kFareKinds)
        EXPECT_EQ(fareKindFromName(fareKindName(kind).toUpper()), kind);
    EXPECT_FALSE(fareKindFromName(u"student"));
    EXPECT_EQ(fareKindLabel(FareKind::ChildIc), QStringLiteral("小児・IC"));
    EXPECT_TRUE(isChildKind(FareKind::ChildIc) && isIcKind(FareKind::ChildIc));
    EXPECT_FALSE(isChildKind(FareKind::Ic) || isIcKind(FareKind::Child));
}

// A companion must keep the adult file's rows: its count, names and ticket
// numbers; fares and other columns may differ.
TEST(FareKind, CompanionMismatches)
{
    const std::vector<FareRow> adult = test::numberedRows(3);
    std::vector<FareRow> child = adult;
    for (FareRow &row : child)
        row.col(1) = static_cast<std::int16_t>(row.col(1) / 2);
    EXPECT_TRUE(companionMismatches(adult, child).empty());

    child[1].StopName = QStringLiteral("別の停留所");
    child[2].TicketNo = 9;
    child.pop_back();
    const auto found = companionMismatches(adult, child);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].row, 0);
    EXPECT_EQ(found[0].what, QStringLiteral("行数が 2 で、大人・現金の 3 と違います"));
    EXPECT_EQ(found[1].row, 2);
    EXPECT_EQ(found[1].what, QStringLiteral("停留所名「別の停留所」が大人・現金の「停留所2」と違います"));

    std::vector<FareRow> ic = adult;
    ic[0].TicketNo = 7;
    const auto ticket = companionMismatches(adult, ic);
    ASSERT_EQ(ticket.size(), 1u);
    EXPECT_EQ(ticket[0].what, QStringLiteral("整理券番号 7 が大人・現金の 1 と違います"));
}

} // namespace
} // namespace mirtos
