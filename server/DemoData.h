#pragma once

#include "platform/data/SqlConnection.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <cstdint>

namespace server::demo {

// Demonstration data, generated deterministically: the same demo set gives the
// same rows, byte for byte, on every run and engine.
//
// Masters: two companies (1 and 2, each with a PNG logo), the program
// master (ZNMPRGSE among others), a sample of countries with the
// departments, municipalities and localities of two of them.
// Budgets: for each one asked, rows in all nine budget tables.

struct BudgetSize
{
    int CostCentres = 0;         // 1..99
    int Concepts = 0;            // payroll concepts used, 1..25
    int Employees = 0;           // 0..99999
    int ConceptsPerEmployee = 1; // earnings lines per employee and month, 1..6
};

struct Budget
{
    int16_t Company = 1;
    int16_t Year = 2026;
    int32_t Sequence = 1;
    BudgetSize Size;
};

struct DemoSet
{
    QList<Budget> Budgets;
};

// What znm-demodb loads: a 2026 budget at sequence 1 for both companies
// (tens of thousands of rows in the largest tables for company 1) and a
// 2025 budget at sequence 1 for company 1.
DemoSet FullDemo();
// The same budgets at a few rows per table, for tests.
DemoSet SmallDemo();

// The moment written into the audit columns of every demo row.
QDateTime DemoStamp();

// The companies' logos as PNG files.
QByteArray CompanyLogoPng(int16_t company);

// Loads the masters and every budget of `demo` into a database that has
// the schema and no rows, in one transaction.
void LoadDemo(const data::SqlConnection &connection, const DemoSet &demo);

// Adds one budget, in one transaction, to a database that holds the
// masters; the budget must not exist yet.
void LoadBudget(const data::SqlConnection &connection, const Budget &budget);

} // namespace server::demo
