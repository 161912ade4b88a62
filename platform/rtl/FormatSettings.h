#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <array>

namespace rtl {

// The user's regional settings, as the pattern languages and the number and
// date reading use them. Formats use the runtime's pattern letters
// (d m y for dates, h n s z for times, am/pm), not Qt's.
struct FormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d' de 'mmmm' de 'yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames; // Sunday first
    std::array<QString, 7> LongDayNames;

    // English names, point decimal, dd/mm/yyyy: a fixed set for tests.
    static FormatSettings Invariant();
    // Read from a Qt locale (its formats translated to the runtime's letters).
    static FormatSettings FromLocale(const QLocale &locale);

    // The process-wide settings: taken from the process locale on first use.
    static const FormatSettings &Current();
};

// Replaces the process-wide settings for the lifetime of the object (tests,
// and a host that applies a user's own regional settings); restores them
// when it ends. Not thread-safe, like the settings themselves.
class ScopedFormatSettings
{
public:
    explicit ScopedFormatSettings(const FormatSettings &settings);
    ~ScopedFormatSettings();
    ScopedFormatSettings(const ScopedFormatSettings &) = delete;
    ScopedFormatSettings &operator=(const ScopedFormatSettings &) = delete;

private:
    const FormatSettings *m_previous;
    FormatSettings m_settings;
};

// Translates a Qt date/time format ("d/MM/yy", "HH:mm:ss AP") into the
// runtime's pattern letters ("d/mm/yy", "hh:nn:ss am/pm").
QString QtFormatToRuntime(const QString &qtFormat);

} // namespace rtl
