#pragma once

// The budget sequence process on a real demo database, on either engine:
// the session points at the database, the company is 1, and the three
// module objects are created through the application's form factory in the
// load's order. Calls of "GenerarDatos" go through a recording server that
// keeps the tables and the parameters' kinds and then lets the built-in
// server do the work. Message boxes are answered by a handler that records
// them.

#include "platform/appserver/AppServer.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Application.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/TestDatabase.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include <ostream>

class TFrmNmPrgse;
class TFrmProgress;

// Texts print as texts in test output.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace processtest {

struct RemoteCall
{
    QString Function;
    rtl::Variant Params;
};

struct ShownBox
{
    QString Text;
    QString Caption;
    int Flags;
};

// What the progress dialog showed at one message pump.
struct DialogSample
{
    const void *Identity = nullptr; // the dialog shown, or null
    QPointer<TFrmProgress> Dialog;  // null once that dialog is freed
    bool Visible = false;
    bool Cancelled = false;
    QString Counter;
    QString SubMessage;
};

class ProcessTest : public ::testing::TestWithParam<data::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the three boxes and presses the accept button's handler
    // (errors pass on to the caller).
    void Run(const QString &year, const QString &previous, const QString &next);
    // The tables named in the recorded "GenerarDatos" calls, in order.
    QStringList TablesCalled() const;
    // The client error list's texts.
    QStringList ClientErrors() const;
    // The rows of a budget table for company 1 and a year and sequence,
    // without the sequence and audit columns, sorted.
    std::vector<QStringList> BudgetRows(const QString &table, int year, int sequence);

    // Runs at every message pump while installed (a chain of posted events:
    // each pump handles one link), after the dialog has been sampled.
    std::function<void()> onPump;
    std::vector<DialogSample> samples;

    std::unique_ptr<znmtest::TestDatabase> db;
    TFrmNmPrgse *form = nullptr;
    std::vector<RemoteCall> calls;
    std::vector<ShownBox> shown;
    // The answer to the progress dialog's cancellation question.
    int cancelAnswer = ui::IDNO;
    std::shared_ptr<znmtest::FaultPlan> plan = std::make_shared<znmtest::FaultPlan>();

private:
    std::unique_ptr<ui::ScopedMessageBoxHandler> m_handler;
    std::unique_ptr<znmtest::FaultPlanScope> m_planScope;
    std::unique_ptr<QObject> m_pump;
};

// The progress dialog's question before it cancels.
inline const QString kCancelQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");

} // namespace processtest
