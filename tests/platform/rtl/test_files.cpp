/*
 * Runs path mapping, ini lookup and text-file writing against real files in a temporary folder.
 * The shared fixture names that folder in ZNM_WINDOWS_ROOT before the test body runs, so that
 * C:\Logs\salida.txt lands in c/Logs/salida.txt under it, and restores the variable afterwards.
 * Tests prepare and inspect files through the plain folder path and give the Windows path to the
 * code under test.
 */
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/WinPath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace rtl;

namespace {
// Points the Windows drive root at a fresh folder for one test.
class WindowsRootFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Saved before the overwrite so that TearDown can put it back; the variable belongs to the
        // whole process and outlives this object.
        m_previous = qgetenv("ZNM_WINDOWS_ROOT");
        qputenv("ZNM_WINDOWS_ROOT", m_dir.path().toUtf8());
    }
    void TearDown() override { qputenv("ZNM_WINDOWS_ROOT", m_previous); }

    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = m_dir.path() + u'/' + relative;
        // Opening for writing creates the file but not its folders.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString root() const { return m_dir.path(); }

private:
    // GoogleTest builds a new fixture object per test, so each test starts with an empty folder,
    // removed with the object.
    QTemporaryDir m_dir;
    QByteArray m_previous;
};
} // namespace

using WinPathTest = WindowsRootFixture;
using IniFileTest = WindowsRootFixture;
using TextFileTest = WindowsRootFixture;

TEST_F(WinPathTest, MapsDriveLettersAndMatchesExistingComponentsIgnoringCase)
{
    write(QStringLiteral("c/Talvex/Version/Textos.ini"), "x");
    EXPECT_EQ(MapWindowsPath(QStringLiteral("c:\\talvex\\version\\textos.ini")),
              root() + QStringLiteral("/c/Talvex/Version/Textos.ini"));
    // Nuevo does not exist, so it keeps the spelling given; the drive letter is lowered all the
    // same.
    EXPECT_EQ(MapWindowsPath(QStringLiteral("C:\\Talvex\\Nuevo\\Archivo.txt")),
              root() + QStringLiteral("/c/Talvex/Nuevo/Archivo.txt"));
    EXPECT_EQ(MapWindowsPath(QStringLiteral("D:\\")), root() + QStringLiteral("/d/"));
    EXPECT_EQ(MapWindowsPath(QStringLiteral("relativo\\a.txt")), QStringLiteral("relativo/a.txt"));
}

TEST_F(IniFileTest, LooksUpSectionsAndKeysIgnoringCase)
{
    write(QStringLiteral("c/Talvex/Version/Textos.ini"),
          "; comentario\r\n[VERSION]\r\nMSSQL = 80\r\n[FormatoFechaServidor]\r\n"
          "Formato=\"yyyymmdd\"\r\nVacio=\r\nMalo=abc\r\n");
    const TIniFile ini(QStringLiteral("c:\\talvex\\version\\textos.ini"));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("version"), QStringLiteral("mssql"), QStringLiteral("65")),
        QStringLiteral("80"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), 65), 80);
    EXPECT_EQ(ini.ReadString(QStringLiteral("formatofechaservidor"), QStringLiteral("FORMATO"), {}),
              QStringLiteral("yyyymmdd"));
    // A key that is present but empty yields the empty text, not the default; in the next check a
    // value that is no number does fall back to it.
    EXPECT_EQ(ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Vacio"),
                             QStringLiteral("d")),
              QString());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Malo"), 65),
              65);
    // MSSQL stands under VERSION only: the search does not leave the section asked for.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Otra"), QStringLiteral("MSSQL"), QStringLiteral("65")),
              QStringLiteral("65"));
}

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    const TIniFile ini(QStringLiteral("C:\\Talvex\\Version\\Textos.ini"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("VERSION")));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), 65), 65);
}

TEST_F(TextFileTest, WritesLinesAndReportsMisuse)
{
    TextFile f;
    f.AssignFile(QStringLiteral("C:\\Logs\\salida.txt"));
    EXPECT_THROW(f.WriteLn(QStringLiteral("antes de abrir")), EInOutError);
    // Must come before Rewrite, which creates the file but not its folder.
    QDir().mkpath(root() + QStringLiteral("/c/Logs"));
    f.Rewrite();
    f.WriteLn(QStringLiteral("línea 1"));
    f.CloseFile();
    f.Append();
    f.WriteLn(QStringLiteral("línea 2"));
    f.CloseFile();
    // Read back without the class and without text mode, so the stored bytes are checked: UTF-8
    // and a single \n per line.
    QFile back(root() + QStringLiteral("/c/Logs/salida.txt"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(back.readAll()), QStringLiteral("línea 1\nlínea 2\n"));
    // A try block instead of EXPECT_THROW, because the error code is checked too.
    try {
        f.CloseFile();
        FAIL() << "closing a closed file must fail";
    } catch (const EInOutError &e) {
        EXPECT_EQ(e.ErrorCode(), 103);
    }
}

TEST_F(TextFileTest, OpeningInAMissingFolderFails)
{
    TextFile f;
    f.AssignFile(QStringLiteral("C:\\NoExiste\\x.txt"));
    EXPECT_THROW(f.Rewrite(), EInOutError);
}
