#include "IniFile.h"

#include "NumberReading.h"
#include "Strings.h"
#include "WinPath.h"

#include <QFile>
#include <QStringDecoder>

namespace rtl {

namespace {
QString decode(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString unquote(const QString &value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}
} // namespace

TIniFile::TIniFile(const QString &path) : m_fileName(MapWindowsPath(path))
{
    QFile file(m_fileName);
    if (file.open(QIODevice::ReadOnly))
        parse(file.readAll());
}

TIniFile TIniFile::FromBytes(const QByteArray &bytes)
{
    TIniFile ini;
    ini.parse(bytes);
    return ini;
}

void TIniFile::parse(const QByteArray &bytes)
{
    const QString text = decode(bytes);
    QHash<QString, QString> *current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QString l = Trim(line.toString());
        if (l.isEmpty() || l.front() == u';' || l.front() == u'#')
            continue;
        if (l.front() == u'[') {
            const qsizetype close = l.indexOf(u']');
            const QString name = UpperCase(Trim(l.mid(1, close < 0 ? -1 : close - 1)));
            current = &m_sections[name];
            continue;
        }
        const qsizetype eq = l.indexOf(u'=');
        if (!current || eq <= 0)
            continue;
        const QString key = UpperCase(Trim(l.left(eq)));
        if (!current->contains(key)) // the first of duplicated keys wins
            current->insert(key, unquote(Trim(l.mid(eq + 1))));
    }
}

bool TIniFile::SectionExists(const QString &section) const
{
    return m_sections.contains(UpperCase(Trim(section)));
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const auto s = m_sections.constFind(UpperCase(Trim(section)));
    return s != m_sections.cend() && s->contains(UpperCase(Trim(key)));
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const auto s = m_sections.constFind(UpperCase(Trim(section)));
    if (s == m_sections.cend())
        return def;
    const auto v = s->constFind(UpperCase(Trim(key)));
    return v == s->cend() ? def : *v;
}

int32_t TIniFile::ReadInteger(const QString &section, const QString &key, int32_t def) const
{
    int32_t value;
    return TryStrToInt(ReadString(section, key, QString()), value) ? value : def;
}

} // namespace rtl
