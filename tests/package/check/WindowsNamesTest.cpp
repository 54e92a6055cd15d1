// The rules by which a name cannot be extracted on Windows: pure string logic,
// internal to the library, so the test builds its own copy and runs on every platform.
#include "package/check/WindowsNames.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace orlabrix::detail;
using Fault = WindowsNameFault;

// Each name, its first component at fault and why; the rest of the path is fine.
TEST(WindowsNamesTest, TheFirstComponentAtFaultGivesTheReason)
{
    const QString long255 = QString(255, QLatin1Char('x'));
    const QString long256 = QString(256, QLatin1Char('x'));
    // 255 units of a character beyond the BMP take 510 UTF-16 units.
    QString astral;
    for (int i = 0; i < 128; ++i)
        astral += QString::fromUcs4(U"\U0001F600", 1);
    const struct
    {
        QString path;
        Fault fault;
        QString component; // empty where the fault is None
    } cases[] = {
        {QStringLiteral("Model/part.obj"), Fault::None, QString()},
        {QStringLiteral("CustomData/FamilyParameters.xml"), Fault::None, QString()},
        {QStringLiteral("Model/"), Fault::None, QString()},
        // Devices, whatever the case, the folder, the extension.
        {QStringLiteral("CON"), Fault::DeviceName, QStringLiteral("CON")},
        {QStringLiteral("nul.xml"), Fault::DeviceName, QStringLiteral("nul.xml")},
        {QStringLiteral("Model/aux.obj"), Fault::DeviceName, QStringLiteral("aux.obj")},
        {QStringLiteral("con/a.xml"), Fault::DeviceName, QStringLiteral("con")},
        {QStringLiteral("a/Prn.tar.gz"), Fault::DeviceName, QStringLiteral("Prn.tar.gz")},
        {QStringLiteral("nul .txt"), Fault::DeviceName, QStringLiteral("nul .txt")},
        {QStringLiteral("NUL  "), Fault::DeviceName, QStringLiteral("NUL  ")},
        {QStringLiteral("com1"), Fault::DeviceName, QStringLiteral("com1")},
        {QStringLiteral("LPT9.log"), Fault::DeviceName, QStringLiteral("LPT9.log")},
        {QStringLiteral("COM\u00b9"), Fault::DeviceName, QStringLiteral("COM\u00b9")},
        {QStringLiteral("lpt\u00b3.txt"), Fault::DeviceName, QStringLiteral("lpt\u00b3.txt")},
        {QStringLiteral("CONIN$"), Fault::DeviceName, QStringLiteral("CONIN$")},
        {QStringLiteral("conout$.x"), Fault::DeviceName, QStringLiteral("conout$.x")},
        {QStringLiteral("folder/con/"), Fault::DeviceName, QStringLiteral("con")},
        // Not devices: more after the name before the dot, a digit out of range.
        {QStringLiteral("console"), Fault::None, QString()},
        {QStringLiteral("nul_.txt"), Fault::None, QString()},
        {QStringLiteral("com0"), Fault::None, QString()},
        {QStringLiteral("com10"), Fault::None, QString()},
        {QStringLiteral("lpt\u00b4"), Fault::None, QString()},
        {QStringLiteral(" nul"), Fault::None, QString()},
        {QStringLiteral("a.con"), Fault::None, QString()},
        // Characters.
        {QStringLiteral("a<b"), Fault::ReservedCharacter, QStringLiteral("a<b")},
        {QStringLiteral("x/what?/y"), Fault::ReservedCharacter, QStringLiteral("what?")},
        {QStringLiteral("C:x"), Fault::ReservedCharacter, QStringLiteral("C:x")},
        {QStringLiteral("pipe|"), Fault::ReservedCharacter, QStringLiteral("pipe|")},
        {QStringLiteral("q\"uote*"), Fault::ReservedCharacter, QStringLiteral("q\"uote*")},
        {QStringLiteral("a\u0001b"), Fault::ReservedCharacter, QStringLiteral("a\u0001b")},
        {QStringLiteral("tab\there"), Fault::ReservedCharacter, QStringLiteral("tab\there")},
        {QStringLiteral("a\u001f"), Fault::ReservedCharacter, QStringLiteral("a\u001f")},
        {QStringLiteral("space ok"), Fault::None, QString()},
        {QStringLiteral("a\u007f"), Fault::None, QString()},
        // "\" comes first, then characters, then devices, then the trailing dot.
        {QStringLiteral("Model\\part.obj"), Fault::Backslash, QStringLiteral("Model\\part.obj")},
        {QStringLiteral("a\\b?"), Fault::Backslash, QStringLiteral("a\\b?")},
        {QStringLiteral("con?"), Fault::ReservedCharacter, QStringLiteral("con?")},
        {QStringLiteral("aux."), Fault::DeviceName, QStringLiteral("aux.")},
        // Trailing dots and spaces, in any component.
        {QStringLiteral("file."), Fault::TrailingDotOrSpace, QStringLiteral("file.")},
        {QStringLiteral("file "), Fault::TrailingDotOrSpace, QStringLiteral("file ")},
        {QStringLiteral("Folder. /x.txt"), Fault::TrailingDotOrSpace, QStringLiteral("Folder. ")},
        {QStringLiteral("a/b.../"), Fault::TrailingDotOrSpace, QStringLiteral("b...")},
        {QStringLiteral("...x"), Fault::None, QString()},
        // Length in UTF-16 units.
        {long255, Fault::None, QString()},
        {QStringLiteral("a/") + long256 + QStringLiteral("/b"), Fault::TooLong, long256},
        {astral, Fault::TooLong, astral},
        // The first component at fault wins.
        {QStringLiteral("aux/b?/c."), Fault::DeviceName, QStringLiteral("aux")},
        {QStringLiteral("ok/b./con"), Fault::TrailingDotOrSpace, QStringLiteral("b.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.left(80).toStdString());
        const WindowsNameProblem problem = windowsNameProblem(c.path);
        EXPECT_EQ(problem.fault, c.fault);
        EXPECT_EQ(problem.component.toString().toStdString(), c.component.toStdString());
    }
}

// The reasons name the component, and the device as Windows reads it; a control
// character is named by its number, never shown.
TEST(WindowsNamesTest, TheReasonNamesTheComponent)
{
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        {QStringLiteral("Model/aux.obj"), QStringLiteral("'aux.obj' is the device name AUX")},
        {QStringLiteral("nul .txt"), QStringLiteral("'nul .txt' is the device name NUL")},
        {QStringLiteral("Com\u00b2"), QStringLiteral("'Com\u00b2' is the device name COM\u00b2")},
        {QStringLiteral("a/b:c"),
         QStringLiteral("'b:c' holds the character ':', which Windows does not allow in a name")},
        {QStringLiteral("bell\u0007"), QStringLiteral("a name holds the control character U+0007")},
        {QStringLiteral("x\u001b"), QStringLiteral("a name holds the control character U+001B")},
        {QStringLiteral("a\\b"), QStringLiteral("'a\\b' holds a \"\\\", which separates folders there")},
        {QStringLiteral("a /b"), QStringLiteral("'a ' ends in a dot or a space, which Windows drops")},
        {QString(300, QLatin1Char('y')),
         QLatin1Char('\'') + QString(32, QLatin1Char('y'))
             + QStringLiteral("...' is 300 UTF-16 code units long, more than the 255 Windows takes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.left(80).toStdString());
        EXPECT_EQ(windowsNameReason(windowsNameProblem(c.path)).toStdString(), c.reason.toStdString());
    }
}

// Paths that land on one file on Windows compare and hash equal; others do not, and
// the order is a total one that keeps them apart.
TEST(WindowsNamesTest, PathsThatLandOnOneFileThereCompareEqual)
{
    const struct
    {
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {QStringLiteral("Model/Part.obj"), QStringLiteral("model/PART.OBJ"), true},
        {QStringLiteral("readme"), QStringLiteral("readme."), true},
        {QStringLiteral("readme"), QStringLiteral("readme . ."), true},
        {QStringLiteral("Folder/x"), QStringLiteral("folder. /X"), true},
        {QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"), true},
        {QStringLiteral("\u0434\u043e\u043c"), QStringLiteral("\u0414\u041e\u041c"), true},
        {QStringLiteral("a b"), QStringLiteral("A B"), true},
        // Not folded: a dot or space inside, one before a "/" that is not trailing.
        {QStringLiteral("a.b"), QStringLiteral("ab"), false},
        {QStringLiteral("a b"), QStringLiteral("ab"), false},
        {QStringLiteral("a./b"), QStringLiteral("a/b."), true},
        {QStringLiteral("a/b"), QStringLiteral("a/bc"), false},
        {QStringLiteral("a/b"), QStringLiteral("ab"), false},
        // No full case mapping: "ß" is not "SS", as NTFS compares names.
        {QStringLiteral("stra\u00dfe"), QStringLiteral("STRASSE"), false},
        {QStringLiteral("x"), QStringLiteral("y"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.a + QStringLiteral(" | ") + c.b).toStdString());
        EXPECT_EQ(compareAsWindows(c.a, c.b) == 0, c.same);
        EXPECT_EQ(compareAsWindows(c.b, c.a) == 0, c.same);
        if (c.same)
            EXPECT_EQ(hashAsWindows(c.a), hashAsWindows(c.b));
        else
            EXPECT_EQ(compareAsWindows(c.a, c.b), -compareAsWindows(c.b, c.a));
    }
}

// The comparison in place orders as a key per path would (each component without its
// trailing dots and spaces, in upper case), also where the paths share a prefix that
// ends inside a run of dots: the sort of the check relies on it being one order.
TEST(WindowsNamesTest, TheComparisonOrdersAsOneKeyPerPath)
{
    const auto key = [](const QString& path) {
        QStringList components = path.split(QLatin1Char('/'));
        for (QString& component : components) {
            while (!component.isEmpty()
                   && (component.endsWith(QLatin1Char('.')) || component.endsWith(QLatin1Char(' '))))
                component.chop(1);
            for (QChar& c : component)
                c = c.toUpper();
        }
        return components.join(QLatin1Char('/'));
    };
    const QStringList paths = {
        QStringLiteral("x."),     QStringLiteral("x.c"),    QStringLiteral("x./c"),  QStringLiteral("X. /c"),
        QStringLiteral("x"),      QStringLiteral("x/"),     QStringLiteral("x.. c"), QStringLiteral("x .c"),
        QStringLiteral("x.0"),    QStringLiteral("x!"),     QStringLiteral("x./"),   QStringLiteral("a/x.c."),
        QStringLiteral("a/x. c"), QStringLiteral("a./x.c"), QStringLiteral("a/x"),   QStringLiteral("\u00e9."),
        QStringLiteral("\u00c9"), QStringLiteral("x ."),    QStringLiteral("x-"),    QStringLiteral("x. ./d"),
    };
    const auto sign = [](int value) { return (value > 0) - (value < 0); };
    for (const QString& a : paths) {
        for (const QString& b : paths) {
            SCOPED_TRACE(QString(a + QStringLiteral(" | ") + b).toStdString());
            EXPECT_EQ(sign(compareAsWindows(a, b)), sign(key(a).compare(key(b))));
        }
    }
}
