#include "platform/rtl/IniFile.h"

// Settings files of any bytes: lookups on whatever sections and keys the
// text holds, and on names it does not hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const rtl::TIniFile ini = rtl::TIniFile::FromBytes(bytes);
    (void)ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("65"));
    (void)ini.ReadInteger(QStringLiteral("version"), QStringLiteral("mssql"), 65);
    (void)ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), {});
    (void)ini.SectionExists(QString::fromUtf8(bytes.left(16)));
    return 0;
}
