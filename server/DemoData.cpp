/*
 * Fills the database with invented budget data, in a large and a small set. LoadDemo inserts the
 * master rows and then has one BudgetWriter per budget fill the nine budget tables; LoadBudget
 * does the latter for a single budget. The writer passes each row to a RowInserter, which gathers
 * rows into multi-row INSERT statements and needs Finish() to send the last ones. Figures come
 * from a generator seeded by the budget's key, and money is counted in whole cents until it is
 * bound. The employees are made first, because later tables are worked out from them.
 */
#include "server/DemoData.h"

#include "platform/data/SqlValues.h"
#include "server/DemoInsert.h"

#include <QSqlError>
#include <algorithm>
#include <array>

namespace server::demo {

// ---- helpers ---------------------------------------------------------------

RowInserter::RowInserter(const data::SqlConnection &connection, const QString &table,
                         const QStringList &columns)
    : m_connection(connection), m_table(table), m_columns(columns),
      // Well below SQLite's limit of 32766 bound values per statement.
      m_batchRows(std::max<qsizetype>(1, std::min<qsizetype>(50, 20000 / columns.size())))
{
}

// Writes nothing: rows still pending are dropped with the object, so every user must call Finish()
// first.
RowInserter::~RowInserter() = default;

// Builds the text with one placeholder per value: two rows of columns A and B give "INSERT INTO T
// (A, B) VALUES (?, ?), (?, ?)". Table and column names go in as they are and must come from the
// code. `rows` must be at least 1, or nothing follows VALUES.
QString RowInserter::Statement(qsizetype rows) const
{
    QString tuple = QStringLiteral("(");
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        tuple += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    tuple += QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(m_table, m_columns.join(u", "));
    for (qsizetype r = 0; r < rows; ++r) {
        if (r > 0)
            sql += QStringLiteral(", ");
        sql += tuple;
    }
    return sql;
}

// Values must stand in the order of the columns given to the constructor, as they are bound by
// position. The row that fills a batch triggers the write, so an error raised here may concern
// earlier rows too.
void RowInserter::Add(QVariantList row)
{
    Q_ASSERT(row.size() == m_columns.size());
    m_pending << std::move(row);
    ++m_count;
    if (m_pending.size() == m_batchRows)
        Write();
}

// Sends the incomplete last batch, if there is one, and releases the prepared statement. With
// nothing pending no statement is run.
void RowInserter::Finish()
{
    if (!m_pending.isEmpty())
        Write();
    m_full.reset();
}

void RowInserter::Write()
{
    const QString operation = QStringLiteral("Carga de datos de demostración en %1").arg(m_table);
    std::unique_ptr<QSqlQuery> partial;
    QSqlQuery *query;
    // Full batches share one prepared statement, kept in m_full; a shorter batch needs a text of
    // its own. With 50 rows to a batch, 120 rows run the shared statement twice and a 20-row one
    // once.
    if (m_pending.size() == m_batchRows) {
        if (!m_full)
            m_full = std::make_unique<QSqlQuery>(
                data::PrepareChecked(m_connection.Database(), Statement(m_batchRows), operation));
        query = m_full.get();
    } else {
        partial = std::make_unique<QSqlQuery>(
            data::PrepareChecked(m_connection.Database(), Statement(m_pending.size()), operation));
        query = partial.get();
    }
    // Placeholders are numbered from 0 across the whole statement, row after row, so the counter
    // is not reset between rows.
    int position = 0;
    for (const QVariantList &row : std::as_const(m_pending))
        for (const QVariant &v : row)
            query->bindValue(position++, v);
    data::ExecChecked(*query, operation);
    m_pending.clear();
}

// The SplitMix64 generator: the state advances by a fixed step and the result is a scrambled copy
// of it. Unsigned wrap-around is part of the method, and equal seeds give equal sequences.
uint64_t DemoRandom::Next()
{
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included: Between(0, 99) takes the remainder by 100. `hi` must not be below `lo`;
// with hi = lo - 1 the divisor would be zero.
int64_t DemoRandom::Between(int64_t lo, int64_t hi)
{
    return lo + int64_t(Next() % uint64_t(hi - lo + 1));
}

// A fixed moment rather than the clock, so that loading again gives the same audit times.
QDateTime DemoStamp()
{
    return QDateTime(QDate(2025, 12, 15), QTime(8, 0));
}

// ---- budget data -----------------------------------------------------------

namespace {

struct Concept
{
    int16_t Code;
    double Contribution; // employer's percentage, 0 for earnings
    char Base;           // S salary, D all earnings, N none
};

// Payroll concepts: earnings first, then provisions and contributions, then
// fringe benefits. The first `Concepts` of them take part in a budget.
constexpr std::array<Concept, 25> kConcepts{{
    {1, 0, 'N'},                                    // basic salary
    {2, 0, 'N'},                                    // daytime overtime
    {3, 0, 'N'},                                    // night overtime
    {4, 0, 'N'},                                    // night surcharge
    {5, 0, 'N'},                                    // Sundays and holidays
    {10, 0, 'N'},                                   // transport allowance
    {20, 8.33, 'D'},                                // service bonus
    {21, 8.33, 'D'},                                // severance
    {22, 1.0, 'D'},                                 // interest on severance
    {23, 4.17, 'S'},                                // holidays
    {30, 8.5, 'S'},                                 // health, employer's share
    {31, 12.0, 'S'},                                // pension, employer's share
    {32, 0.522, 'S'}, {33, 4.0, 'D'},               // family allowance fund
    {34, 3.0, 'D'},   {35, 2.0, 'D'}, {11, 0, 'N'}, // bonus
    {12, 0, 'N'},                                   // commissions
    {40, 0, 'N'},                                   // work clothing
    {41, 0, 'N'},                                   // training
    {42, 0, 'N'},                                   // meal allowance
    {43, 0, 'N'},                                   // health plan
    {44, 0, 'N'},                                   // life insurance
    {45, 0, 'N'},                                   // employees' fund
    {46, 0, 'N'},                                   // education allowance
}};

// The concepts an employee can earn month by month besides the salary.
constexpr std::array<int16_t, 5> kMonthlyEarnings{2, 4, 5, 10, 11};

// Employees() picks positions by index, so the order of the table below matters: the first three
// are the rare, well-paid ones and the other seven share the rest of the staff.
struct Position
{
    const char *Code;
    int64_t Salary; // pesos
};

constexpr std::array<Position, 10> kPositions{{
    {"GER01", 14500000},
    {"DIR01", 9200000},
    {"JEF01", 5600000},
    {"PRO01", 4100000},
    {"ANA01", 3100000},
    {"TEC01", 2350000},
    {"ASI01", 1900000},
    {"AUX01", 1550000},
    {"OPE01", 1423500},
    {"CON01", 1600000},
}};

// UTF-8 text with accents, hence fromUtf8 in CostCentreName where the codes make do with
// fromLatin1.
const char *const kAreas[] = {
    "Gerencia General",
    "Contabilidad",
    "Tesorería",
    "Talento Humano",
    "Sistemas",
    "Compras",
    "Producción",
    "Mantenimiento",
    "Calidad",
    "Logística",
    "Ventas",
    "Mercadeo",
    "Servicio al Cliente",
    "Jurídica",
    "Auditoría Interna",
    "Seguridad Industrial",
};
constexpr int kAreaCount = int(sizeof kAreas / sizeof kAreas[0]);

// In pesos, and equal to the lowest salary in kPositions.
constexpr int64_t kMinimumWage = 1423500;

// Index 0 gives "1101"; with at most 99 cost centres the last possible code is "1199".
QString CostCentreCode(int i)
{
    return QString::number(1101 + i);
}

// Areas repeat with a number once the list is used up: index 3 is "Talento Humano", and index 35
// has remainder 3 and quotient 2, giving "Talento Humano 3".
QString CostCentreName(int i)
{
    const QString area = QString::fromUtf8(kAreas[i % kAreaCount]);
    return i < kAreaCount ? area : QStringLiteral("%1 %2").arg(area).arg(i / kAreaCount + 1);
}

// An amount in pesos with cents, as the NUMERIC(18,2) columns hold it.
QVariant Amount(int64_t cents)
{
    return QVariant(double(cents) / 100.0);
}

QVariant Percent(double value)
{
    return QVariant(value);
}

QVariant Stamp()
{
    return QVariant(data::SqlDateTimeText(DemoStamp()));
}

// Midnight of the given day, as text in the same form that Stamp() uses.
QVariant Day(int year, int month, int day)
{
    return QVariant(data::SqlDateTimeText(QDateTime(QDate(year, month, day), QTime(0, 0))));
}

// Puts the six shared columns before a table's own, in the order in which Key() supplies their
// values. The two must change together, since values are matched by position.
QStringList Columns(std::initializer_list<const char *> own)
{
    QStringList c{QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                  QStringLiteral("ACT_ESTA"), QStringLiteral("COD_EMPR"),
                  QStringLiteral("ANO_PRES"), QStringLiteral("SEC_PRES")};
    for (const char *name : own)
        c << QString::fromLatin1(name);
    return c;
}

class BudgetWriter
{
public:
    // Company, year and sequence make the seed, so each budget's figures don't depend on which
    // others are loaded. Sequence 102 of 2025 would start like sequence 1 of 2026, which merely
    // repeats figures. The connection is held by reference and must outlive the writer.
    BudgetWriter(const data::SqlConnection &connection, const Budget &budget)
        : m_connection(connection), m_budget(budget),
          m_random(0x5eed0000ull + uint64_t(budget.Company) * 1000003ull +
                   uint64_t(budget.Year) * 101ull + uint64_t(budget.Sequence))
    {
    }

    void Write()
    {
        // The limits keep codes and keys distinct: 99 centres stay within 1101 to 1199, Concepts
        // cannot run past kConcepts, and six concepts per employee are the salary plus the five
        // monthly earnings. Q_ASSERT checks them only where assertions are enabled.
        const BudgetSize &s = m_budget.Size;
        Q_ASSERT(s.CostCentres >= 1 && s.CostCentres <= 99);
        Q_ASSERT(s.Concepts >= 1 && s.Concepts <= int(kConcepts.size()));
        Q_ASSERT(s.ConceptsPerEmployee >= 1 && s.ConceptsPerEmployee <= 6);
        // All the steps draw from the one generator in turn, so moving a step, or adding a draw to
        // it, changes the figures of those after it.
        Header();
        Employees(); // before the cost-centre tables, which sum them up
        Earnings();
        CostCentres();
        Increases();
        Positions();
        ConceptDetail();
        ConceptYear();
        Contributions();
    }

private:
    QVariantList Key() const
    {
        return {QStringLiteral("DEMO"), Stamp(),       QStringLiteral("A"),
                m_budget.Company,       m_budget.Year, m_budget.Sequence};
    }

    // Writes the budget's single header row: dated 1 December of the year before, covering months
    // 1 to 12.
    void Header()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREPA"),
                       Columns({"DES_PRES", "FEC_PRES", "MES_INIC", "MES_FINA", "POR_INCR",
                                "SMM_PRES", "EST_PRES"}));
        in.Add(Key() + QVariantList{QStringLiteral("Presupuesto de nómina %1 - versión %2")
                                        .arg(m_budget.Year)
                                        .arg(m_budget.Sequence),
                                    Day(m_budget.Year - 1, 12, 1), 1, 12, Percent(9.5),
                                    Amount(kMinimumWage * 100), QStringLiteral("E")});
        in.Finish();
    }

    // CostCentre and Position are indexes, not codes: the first feeds CostCentreCode(), the second
    // kPositions. FirstMonth runs from 1 to 12.
    struct Employee
    {
        int32_t Code;
        int CostCentre;
        int Position;
        int64_t SalaryCents;
        int FirstMonth;
    };

    void Employees()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREEM"),
                       Columns({"COD_EMPL", "COD_CCOS", "COD_CARG", "SUE_BASI", "FEC_INGR",
                                "MES_INIC", "MES_FINA", "TIP_CONT"}));
        for (int i = 0; i < m_budget.Size.Employees; ++i) {
            Employee e;
            e.Code = 10001 + i;
            // Dealt out in turn, so centres differ by at most one employee; with fewer employees
            // than centres, the last centres stay empty.
            e.CostCentre = i % m_budget.Size.CostCentres;
            // Few managers, many operators.
            const int64_t roll = m_random.Between(0, 99);
            // Of the hundred rolls, 2 give index 0, 3 give index 1 and 7 give index 2. The rest
            // spread over indexes 3 to 9: roll 50 has remainder 1 by 7 and gives index 4.
            e.Position = roll < 2 ? 0 : roll < 5 ? 1 : roll < 12 ? 2 : int(3 + roll % 7);
            const int64_t base = kPositions[e.Position].Salary;
            // Adds 0 to 25 percent, rounds down to a hundred pesos, then turns pesos into cents. A
            // base of 1423500 with 7 percent is 1523145, rounded to 1523100 and kept as 152310000
            // cents.
            e.SalaryCents = (base + base * m_random.Between(0, 25) / 100) / 100 * 100 * 100;
            // One in ten joins during the year.
            e.FirstMonth = m_random.Between(0, 9) == 0 ? int(m_random.Between(2, 12)) : 1;
            // The range ends the year before the budget, so the budget's year must be 2005 or
            // later. The days drawn below stop at 28, which exists in every month.
            const int joined = int(m_random.Between(2004, m_budget.Year - 1));
            in.Add(Key() +
                   QVariantList{
                       e.Code, CostCentreCode(e.CostCentre),
                       QString::fromLatin1(kPositions[e.Position].Code), Amount(e.SalaryCents),
                       Day(joined, int(m_random.Between(1, 12)), int(m_random.Between(1, 28))),
                       e.FirstMonth, 12,
                       m_random.Between(0, 3) == 0 ? QStringLiteral("F") : QStringLiteral("I")});
            m_employees << e;
        }
        in.Finish();
    }

    void Earnings()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREIN"),
                       Columns({"COD_EMPL", "COD_CONC", "MES_PRES", "CAN_CONC", "VAL_CONC"}));
        for (const Employee &e : std::as_const(m_employees)) {
            QList<int16_t> concepts{1};
            // Concept 1, the salary, is already in the list; the others are neighbours in
            // kMonthlyEarnings from a random start, wrapping at the end. Start 4 with two extras
            // gives 11 and 2, sorted to 1, 2, 11. No more than five extras fit without repeating a
            // code, and so a key.
            const int extra = m_budget.Size.ConceptsPerEmployee - 1;
            const int start = int(m_random.Between(0, int(kMonthlyEarnings.size()) - 1));
            for (int k = 0; k < extra; ++k)
                concepts << kMonthlyEarnings[(start + k) % kMonthlyEarnings.size()];
            std::sort(concepts.begin(), concepts.end());
            for (int16_t code : std::as_const(concepts)) {
                for (int month = e.FirstMonth; month <= 12; ++month) {
                    int64_t quantity = 3000; // 30 days, in hundredths
                    int64_t cents = e.SalaryCents;
                    if (code != 1) {
                        quantity = m_random.Between(1, 40) * 100;
                        // Each unit is worth 1/240 of the salary, doubled except for code 10. With
                        // 152310000 cents and 10 units (quantity 1000): 634625 x 1000 / 100 x 2 =
                        // 12692500 cents.
                        cents = e.SalaryCents / 240 * quantity / 100 * (code == 10 ? 1 : 2);
                    }
                    in.Add(Key() +
                           QVariantList{e.Code, code, month, Amount(quantity), Amount(cents)});
                }
            }
        }
        in.Finish();
    }

    // Sums up the employees made earlier, so Employees() must have run. Only the basic salary
    // counts, not the extra concepts of Earnings().
    void CostCentres()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PRECC"),
                       Columns({"COD_CCOS", "NOM_CCOS", "NUM_EMPL", "VAL_PRES", "POR_DIST"}));
        QList<int64_t> totals(m_budget.Size.CostCentres, 0);
        QList<int> heads(m_budget.Size.CostCentres, 0);
        int64_t all = 0;
        for (const Employee &e : std::as_const(m_employees)) {
            // Counts the months from the first one through December: 12 for month 1, one for month
            // 12.
            const int64_t year = e.SalaryCents * (13 - e.FirstMonth);
            totals[e.CostCentre] += year;
            heads[e.CostCentre] += 1;
            all += year;
        }
        for (int c = 0; c < m_budget.Size.CostCentres; ++c) {
            // Four decimals of a percentage, as NUMERIC(7,4) keeps them.
            const double share = all == 0 ? 0.0 : double(totals[c] * 1000000 / all) / 10000.0;
            in.Add(Key() + QVariantList{CostCentreCode(c), CostCentreName(c), heads[c],
                                        Amount(totals[c]), Percent(share)});
        }
        in.Finish();
    }

    void Increases()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREAU"),
                       Columns({"COD_CCOS", "MES_AUME", "POR_AUME", "VAL_AUME"}));
        for (int c = 0; c < m_budget.Size.CostCentres; ++c)
            for (int month = 1; month <= 12; ++month) {
                // Every month gets a row, but only January and July carry an increase; the others
                // hold zeros and draw no random number. The amount is 1000 to 900000 pesos.
                const double percent = month == 1 ? 9.5 : month == 7 ? 1.25 : 0.0;
                const int64_t value =
                    month == 1 || month == 7 ? m_random.Between(1, 900) * 100000 : 0;
                in.Add(Key() +
                       QVariantList{CostCentreCode(c), month, Percent(percent), Amount(value)});
            }
        in.Finish();
    }

    void Positions()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PRECR"),
                       Columns({"COD_CCOS", "COD_CARG", "NUM_PLAZ", "SUE_BASI"}));
        for (int c = 0; c < m_budget.Size.CostCentres; ++c) {
            const int count = int(m_random.Between(2, 6));
            const int first = int(m_random.Between(0, int(kPositions.size()) - 1));
            // Steps of three through ten positions don't repeat within six picks: first 8 and
            // count 4 give 8, 1, 4, 7. Removing duplicates keeps the key unique should the number
            // of positions change.
            QList<int> picked;
            for (int k = 0; k < count; ++k)
                picked << (first + k * 3) % int(kPositions.size());
            std::sort(picked.begin(), picked.end());
            picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
            for (int p : std::as_const(picked))
                in.Add(Key() + QVariantList{CostCentreCode(c),
                                            QString::fromLatin1(kPositions[p].Code),
                                            int(m_random.Between(1, 12)),
                                            Amount(kPositions[p].Salary * 100)});
        }
        in.Finish();
    }

    // Writes one row per centre, concept and month, random and unrelated to the employees'
    // earnings. Quantities run from 0 to 500 in tenths, values up to 40 million whole pesos.
    void ConceptDetail()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREDC"),
                       Columns({"COD_CCOS", "COD_CONC", "MES_PRES", "CAN_PRES", "VAL_PRES"}));
        for (int c = 0; c < m_budget.Size.CostCentres; ++c)
            for (int k = 0; k < m_budget.Size.Concepts; ++k)
                for (int month = 1; month <= 12; ++month)
                    in.Add(Key() + QVariantList{CostCentreCode(c), kConcepts[k].Code, month,
                                                Amount(m_random.Between(0, 5000) * 10),
                                                Amount(m_random.Between(0, 40000000) * 100)});
        in.Finish();
    }

    // The yearly values are drawn on their own and do not add up the months of ConceptDetail().
    void ConceptYear()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PRCCO"),
                       Columns({"COD_CCOS", "COD_CONC", "VAL_ANUA", "POR_INCR"}));
        for (int c = 0; c < m_budget.Size.CostCentres; ++c)
            for (int k = 0; k < m_budget.Size.Concepts; ++k)
                in.Add(Key() + QVariantList{CostCentreCode(c), kConcepts[k].Code,
                                            Amount(m_random.Between(0, 480000000) * 100),
                                            Percent(double(m_random.Between(0, 1500)) / 100.0)});
        in.Finish();
    }

    // One row per concept for the whole budget, without cost centres. IND_PRES is "S" just where
    // the employer's percentage is above zero: concept 20 at 8.33 gets "S", concept 1 gets "N".
    void Contributions()
    {
        RowInserter in(m_connection, QStringLiteral("NM_PREAD"),
                       Columns({"COD_CONC", "POR_APOR", "BAS_CALC", "IND_PRES"}));
        for (int k = 0; k < m_budget.Size.Concepts; ++k)
            in.Add(Key() + QVariantList{kConcepts[k].Code, Percent(kConcepts[k].Contribution),
                                        QString(QLatin1Char(kConcepts[k].Base)),
                                        kConcepts[k].Contribution > 0 ? QStringLiteral("S")
                                                                      : QStringLiteral("N")});
        in.Finish();
    }

    const data::SqlConnection &m_connection;
    Budget m_budget;
    DemoRandom m_random;
    // Filled by Employees() and read by Earnings() and CostCentres(). It is never emptied, so a
    // writer serves for one Write() only.
    QList<Employee> m_employees;
};

} // namespace

DemoSet FullDemo()
{
    // Each entry is company, year, sequence, then cost centres, concepts, employees and concepts
    // per employee. The first budget alone makes 36 x 25 x 12 = 10800 rows in NM_PREDC.
    return {{{1, 2026, 1, {36, 25, 1200, 3}},
             {1, 2025, 1, {30, 25, 900, 2}},
             {2, 2026, 1, {12, 20, 350, 3}}}};
}

DemoSet SmallDemo()
{
    // The same three budgets, cut down: the first makes 3 x 4 x 12 = 144 rows in NM_PREDC.
    return {{{1, 2026, 1, {3, 4, 6, 2}}, {1, 2025, 1, {2, 3, 4, 1}}, {2, 2026, 1, {2, 3, 3, 2}}}};
}

void LoadDemo(const data::SqlConnection &connection, const DemoSet &demo)
{
    data::TransactionScope transaction(connection,
                                       QStringLiteral("Carga de datos de demostración"));
    // Masters go in before any budget, inside the same transaction scope as the budgets.
    InsertMasters(connection);
    for (const Budget &b : demo.Budgets)
        BudgetWriter(connection, b).Write();
}

// Inserts no master rows and removes nothing: a budget whose company, year and sequence are
// already present would repeat the key of NM_PREPA.
void LoadBudget(const data::SqlConnection &connection, const Budget &budget)
{
    data::TransactionScope transaction(connection, QStringLiteral("Carga de un presupuesto"));
    BudgetWriter(connection, budget).Write();
}

} // namespace server::demo
