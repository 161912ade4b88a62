// Foundation operations of the general library beside plain C++ doing the
// same job on the same values. Each BM_<operation> has a
// BM_<operation>_Baseline; bench/ratios.py pairs them.

#include "bench/Alternating.h"
#include "library/UGnLibre.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace {

// The mask kValues - 1 is 1023, all ones in binary, so index 1024 comes back to 0. With a size
// such as 1000 the mask 999 would have gaps in its bits, and elements such as 8 and 16 would never
// be read.
constexpr std::size_t kValues = 1024; // a power of two: the index wraps by mask

// A fixed pseudo-random sequence, the same on every run.
struct Lcg
{
    uint64_t state = 0x2545F4914F6CDD1DULL;
    uint64_t Next()
    {
        // Unsigned arithmetic wraps modulo 2^64, which is the modulus of the generator. The low
        // bits of such a sequence repeat after very short periods, so the shift drops eleven of
        // them before callers take a remainder.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return state >> 11;
    }
};

// Amounts from 0 to 1,000,000 with three decimals (so that rounding to two
// has work to do).
const std::array<long double, kValues> &Amounts()
{
    // Filled on the first call and shared from then on. The benchmarks take the reference before
    // their loop, which keeps the filling out of the measured time.
    static const auto values = [] {
        std::array<long double, kValues> a{};
        Lcg r;
        for (auto &v : a)
            v = static_cast<long double>(r.Next() % 1000000000ULL) / 1000.0L;
        return a;
    }();
    return values;
}

// Date-times between 1950 and 2050, with a time of day to the second.
const std::array<double, kValues> &DateTimes()
{
    static const auto values = [] {
        std::array<double, kValues> a{};
        Lcg r;
        // Day 18264 is 1950-01-01 counted from 1899-12-30, and 36525 days are 100 years with 25
        // leap days, so the last possible day is 2049-12-31. Every value is positive.
        for (auto &v : a)
            v = 18264.0 + static_cast<double>(r.Next() % 36525) +
                static_cast<double>(r.Next() % 86400) / 86400.0;
        return a;
    }();
    return values;
}

// ---- Plain civil-date arithmetic for the baselines ------------------------

// The day of a date-time as the library decodes it: to the nearest
// millisecond first (0.4 ms before midnight is the next day), then the day
// cut toward zero as the runtime counts it.
int64_t DayOf(double value)
{
    // Integer division cuts toward zero: 45366.75 gives 45366, and -1.25 gives -1, where the floor
    // taken in BM_FormatearFecha_Baseline would give -2.
    return std::llrint(static_cast<long double>(value) * 86400000.0L) / 86400000;
}

// Counting years from March puts the leap day at the very end of a year, so month offsets need no
// leap-year case.
constexpr int64_t kCivilOffset = 693899; // days from 0000-03-01 to 1899-12-30

struct Civil
{
    int64_t y;
    unsigned m, d;
};

// Splits the day number into 400-year eras of 146097 days, then into year, day of the year and
// month, all counted from March. Day 45366 gives z 739265, era 5, doe 8780, yoe 24, doy 14, mp 0,
// and so 2024-03-15.
Civil CivilFromDays(int64_t dayNumber)
{
    const int64_t z = dayNumber + kCivilOffset;
    // Division truncates, so negative values are shifted first to get a floor: z = -1 must fall in
    // era -1, or doe would be negative before its cast to unsigned.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last term
    // matters on the final day of an era: doe 146096 becomes 145999 and yields year 399, while
    // without it 146000 would yield 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March hold 153 days (31+30+31+30+31), and this integer ratio reproduces the
    // pattern of month lengths. Here 0 is March and 11 is February.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began the March before, so their civil year is one
    // higher.
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

// The inverse of CivilFromDays, for a month from 1 to 12 and a day that exists in it. 2024-03-15
// gives era 5, yoe 24, doy 14, doe 8780, and 730485 + 8780 - 693899 = 45366.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The term before the day counts the days in the months since March: for February, month 11,
    // it is (153 * 11 + 2) / 5 = 337.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - kCivilOffset;
}

// The month must lie between 1 and 12, since it indexes the table unchecked. The century rule
// makes 2000 a leap year but not 1900.
unsigned MonthLength(int64_t y, unsigned m)
{
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : len[m - 1];
}

// ---- Plain formatting for the baselines -----------------------------------

// std::to_chars with two decimals, the whole digits grouped by thousands,
// into a QString.
QString GroupedFixed2(double value)
{
    // Amounts stay short here: the largest, 999999.999, rounds to 1000000.00, ten characters
    // before the commas are added.
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
    char16_t out[96];
    std::size_t n = 0;
    const char *p = digits;
    if (*p == '-')
        out[n++] = static_cast<char16_t>(*p++);
    const char *point = std::find(p, static_cast<const char *>(end.ptr), '.');
    for (const char *q = p; q < point; ++q) {
        out[n++] = static_cast<char16_t>(*q);
        // Counts the whole digits still to come, so groups are measured from the decimal point
        // without knowing the length first. In 123456.78 the digit 3 has three left and gets a
        // comma, while 6 has none left and gets none.
        const std::ptrdiff_t left = point - q - 1;
        if (left > 0 && left % 3 == 0)
            out[n++] = u',';
    }
    for (const char *q = point; q < end.ptr; ++q)
        out[n++] = static_cast<char16_t>(*q);
    // The constructor copies the characters, so the text outlives the local buffer.
    return QString(reinterpret_cast<const QChar *>(out), static_cast<qsizetype>(n));
}

// ---- Numbers --------------------------------------------------------------

void BM_FormatearNumero(benchmark::State &state)
{
    const auto &v = Amounts();
    // Built before the loop so that only the call is measured, as with the patterns and settings
    // of the benchmarks below.
    const QString separator = QStringLiteral(".");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GnNumbers::FormatearNumero(v[i++ & (kValues - 1)], separator, 2));
}

void BM_FormatearNumero_Baseline(benchmark::State &state)
{
    const auto &v = Amounts();
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        const auto end =
            std::to_chars(buf, buf + sizeof buf, static_cast<double>(v[i++ & (kValues - 1)]),
                          std::chars_format::fixed, 2);
        benchmark::DoNotOptimize(QString::fromLatin1(buf, end.ptr - buf));
    }
}

void BM_FormatFloat(benchmark::State &state)
{
    const auto &v = Amounts();
    const QString pattern = QStringLiteral("#,##0.00");
    const rtl::FormatSettings &fs = rtl::FormatSettings::Current();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatFloat(pattern, v[i++ & (kValues - 1)], fs));
}

void BM_FormatFloat_Baseline(benchmark::State &state)
{
    const auto &v = Amounts();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GroupedFixed2(static_cast<double>(v[i++ & (kValues - 1)])));
}

void BM_FormatearFloat(benchmark::State &state)
{
    const auto &v = Amounts();
    const QString pattern = QStringLiteral("0.00");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GnNumbers::FormatearFloat(pattern, v[i++ & (kValues - 1)]));
}

void BM_FormatearFloat_Baseline(benchmark::State &state)
{
    const auto &v = Amounts();
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        // Rounds by way of text: 1234.567 is written as 1234.57 and parsed back into a double.
        const auto end =
            std::to_chars(buf, buf + sizeof buf, static_cast<double>(v[i++ & (kValues - 1)]),
                          std::chars_format::fixed, 2);
        double back = 0;
        std::from_chars(buf, end.ptr, back);
        benchmark::DoNotOptimize(back);
    }
}

void BM_RedondearVenez(benchmark::State &state)
{
    const auto &v = Amounts();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GnNumbers::RedondearVenez(v[i++ & (kValues - 1)]));
}

void BM_RedondearVenez_Baseline(benchmark::State &state)
{
    const auto &v = Amounts();
    std::size_t i = 0;
    // 1234.567 becomes 123456.7, rounds to 123457 and returns as 1234.57. The L suffixes keep the
    // work in long double, the type of the table.
    for (auto _ : state)
        benchmark::DoNotOptimize(std::round(v[i++ & (kValues - 1)] * 100.0L) / 100.0L);
}

// ---- Dates ----------------------------------------------------------------

void BM_FormatearFecha(benchmark::State &state)
{
    const auto &v = DateTimes();
    const QString pattern = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(GnCalendar::FormatearFecha(v[i++ & (kValues - 1)], pattern));
}

void BM_FormatearFecha_Baseline(benchmark::State &state)
{
    const auto &v = DateTimes();
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        const int64_t ms =
            std::llround(static_cast<long double>(v[i++ & (kValues - 1)]) * 86400000.0L);
        int64_t days = ms / 86400000;
        int64_t msOfDay = ms % 86400000;
        // Turns the truncated division into a floor so the time of day is never negative: -0.25
        // becomes day -1 at 18:00. The values of DateTimes() do not take this branch.
        if (msOfDay < 0) {
            msOfDay += 86400000;
            --days;
        }
        const Civil c = CivilFromDays(days);
        const int64_t s = msOfDay / 1000;
        std::snprintf(buf, sizeof buf, "%02u/%02u/%04lld %02lld:%02lld:%02lld", c.d, c.m,
                      static_cast<long long>(c.y), static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
        benchmark::DoNotOptimize(buf);
    }
}

void BM_FormatDateTime(benchmark::State &state)
{
    const auto &v = DateTimes();
    const QString pattern = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    const rtl::FormatSettings &fs = rtl::FormatSettings::Current();
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(rtl::FormatDateTime(pattern, v[i++ & (kValues - 1)], fs));
}

// The value to the millisecond, as the formatter rounds it, then the C
// library's broken-down time and strftime.
void BM_FormatDateTime_Baseline(benchmark::State &state)
{
    const auto &v = DateTimes();
    char buf[64];
    std::size_t i = 0;
    for (auto _ : state) {
        const int64_t ms =
            std::llrint(static_cast<long double>(v[i++ & (kValues - 1)]) * 86400000.0L);
        // Floors to whole seconds, so -1 ms belongs to second -1 and not to second 0.
        const int64_t seconds = (ms >= 0 ? ms : ms - 999) / 1000;
        // Day 25569 is 1970-01-01, so this moves the count to the Unix epoch: 45366.5 becomes
        // 1710504000, noon on 2024-03-15. gmtime_r then applies no time zone, which would shift
        // the hour.
        const std::time_t t = static_cast<std::time_t>(seconds - int64_t(25569) * 86400);
        std::tm tm;
        gmtime_r(&t, &tm);
        const std::size_t n = std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
        benchmark::DoNotOptimize(QString::fromLatin1(buf, static_cast<qsizetype>(n)));
    }
}

void BM_DiasEntre(benchmark::State &state)
{
    const auto &v = DateTimes();
    const QString commercial = QStringLiteral("C");
    std::size_t i = 0;
    for (auto _ : state) {
        // Neighbours in the table form the pair, the last one wrapping to the first. They are
        // unordered, so the second date may be the earlier one.
        const double a = v[i & (kValues - 1)];
        const double b = v[(i + 1) & (kValues - 1)];
        ++i;
        benchmark::DoNotOptimize(GnCalendar::DiasEntre(a, b, commercial));
    }
}

// 30/360 days: 31sts count as 30ths, the end of February as the 30th.
void BM_DiasEntre_Baseline(benchmark::State &state)
{
    const auto &v = DateTimes();
    std::size_t i = 0;
    for (auto _ : state) {
        const Civil a = CivilFromDays(DayOf(v[i & (kValues - 1)]));
        const Civil b = CivilFromDays(DayOf(v[(i + 1) & (kValues - 1)]));
        ++i;
        const unsigned da = a.d == 31 ? 30 : a.d;
        // The February rule applies to the second date alone; the first is only cut from 31 to 30.
        const unsigned db = b.d == 31 || (b.m == 2 && b.d == MonthLength(b.y, 2)) ? 30 : b.d;
        // The final 1 counts both ends: 2024-01-31 to 2024-02-29 is 30 * 1 + (30 - 30) + 1 = 31.
        // The months and days are widened to signed values first, since an unsigned difference
        // would wrap when negative.
        const int64_t days = 360 * (b.y - a.y) + 30 * (static_cast<int64_t>(b.m) - a.m) +
                             (static_cast<int64_t>(db) - da) + 1;
        benchmark::DoNotOptimize(static_cast<int16_t>(days));
    }
}

void BM_SumaAFecha(benchmark::State &state)
{
    const auto &v = DateTimes();
    std::size_t i = 0;
    for (auto _ : state) {
        // Cycles through -12 to 12 months. As 25 and 1024 share no factor, each value meets each
        // shift once in 25600 iterations.
        const int16_t months = static_cast<int16_t>(i % 25) - 12;
        benchmark::DoNotOptimize(
            GnCalendar::SumaAFecha(months, u'M', v[i++ & (kValues - 1)], false));
    }
}

// Months added to the civil date, the day clamped to the target month.
void BM_SumaAFecha_Baseline(benchmark::State &state)
{
    const auto &v = DateTimes();
    std::size_t i = 0;
    for (auto _ : state) {
        const int64_t months = static_cast<int64_t>(i % 25) - 12;
        const Civil c = CivilFromDays(DayOf(v[i++ & (kValues - 1)]));
        // Months counted from year 0 make the carry across years a plain division: 2024-01-31 plus
        // one month is 24289, so year 2024, month 2, and the day is clamped to 29.
        const int64_t total = c.y * 12 + (c.m - 1) + months;
        // A floor for negative totals too, which keeps the month taken from the remainder between
        // 1 and 12.
        const int64_t y = total >= 0 ? total / 12 : (total - 11) / 12;
        const unsigned m = static_cast<unsigned>(total - y * 12) + 1;
        const unsigned len = MonthLength(y, m);
        benchmark::DoNotOptimize(static_cast<double>(DaysFromCivil(y, m, c.d > len ? len : c.d)));
    }
}

} // namespace

// The regional settings are pinned so that runs on different machines
// format the same texts.
int main(int argc, char **argv)
{
    // Must live until the benchmarks have run, because the formatters are called from
    // RunSpecifiedBenchmarks and not at registration.
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::Invariant());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Each pair in rounds that alternate (A B B A ...), so that a machine
    // whose load moves during the run weighs on both sides alike.
    bench::Rounds rounds;
    rounds.pairs = 3;
    // 1,048,576 iterations are exactly 1024 passes over a table, so both sides of a pair see every
    // value equally often.
    rounds.iterations = 1 << 20;
    rounds.unit = benchmark::kNanosecond;
    bench::RegisterAlternating("BM_FormatearNumero", rounds, BM_FormatearNumero,
                               BM_FormatearNumero_Baseline);
    bench::RegisterAlternating("BM_FormatFloat", rounds, BM_FormatFloat, BM_FormatFloat_Baseline);
    bench::RegisterAlternating("BM_FormatearFloat", rounds, BM_FormatearFloat,
                               BM_FormatearFloat_Baseline);
    bench::RegisterAlternating("BM_RedondearVenez", rounds, BM_RedondearVenez,
                               BM_RedondearVenez_Baseline);
    bench::RegisterAlternating("BM_FormatDateTime", rounds, BM_FormatDateTime,
                               BM_FormatDateTime_Baseline);
    bench::RegisterAlternating("BM_FormatearFecha", rounds, BM_FormatearFecha,
                               BM_FormatearFecha_Baseline);
    bench::RegisterAlternating("BM_DiasEntre", rounds, BM_DiasEntre, BM_DiasEntre_Baseline);
    bench::RegisterAlternating("BM_SumaAFecha", rounds, BM_SumaAFecha, BM_SumaAFecha_Baseline);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
