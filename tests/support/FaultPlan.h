#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

namespace znmtest {

// Fault injection for tests: a plan, installed for a server's program id,
// makes chosen calls of that server's functions, methods or providers fail
// for real, so that a client's error paths run as they would against a
// failing server. The plans act through FaultServer.h, a server that wraps
// the real one and that test programs register in its place.
//
//   auto plan = std::make_shared<znmtest::FaultPlan>();
//   plan->Refuse("GenerarDatos", 4, "Tabla bloqueada");  // 4th call answers 1
//   plan->Throw("GenerarDatos", 3, "Conexión perdida");  // 3rd call raises
//   znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);
//
// A refusal is the call's own way of failing: a remote function returns 1
// with the text, a late-bound method returns 1 with the text as its
// message, a provider raises rtl::EDatabaseError with the text. A throw
// raises rtl::Exception with the text from any of them. Calls are counted
// per name (ignoring case) from the moment the plan is installed; a failed
// call has no other effect. Without an installed plan a wrapped server
// only checks one atomic counter per call.
class FaultPlan
{
public:
    enum class Action
    {
        Refuse,
        Throw
    };
    struct Fault
    {
        Action What;
        QString Text;
    };

    // onCall counts from 1; EveryCall makes every call fail.
    static constexpr int EveryCall = 0;

    FaultPlan &Refuse(const QString &target, int onCall, const QString &text);
    FaultPlan &Throw(const QString &target, int onCall, const QString &text);

    // The calls of `target` counted so far.
    int Calls(const QString &target) const;

    // Counts one call of `target` and returns the fault armed for it.
    std::optional<Fault> Next(const QString &target);

private:
    struct Armed
    {
        int OnCall;
        Fault What;
    };
    void Arm(const QString &target, int onCall, Action action, const QString &text);

    mutable QMutex m_mutex;
    QHash<QString, QList<Armed>> m_armed; // by upper-cased target
    QHash<QString, int> m_calls;
};

// Installs (replacing any other) or removes the plan of a program id
// (ignoring case).
void InstallFaultPlan(const QString &progId, std::shared_ptr<FaultPlan> plan);
void RemoveFaultPlan(const QString &progId);
// The plan installed for a program id; nullptr when none.
std::shared_ptr<FaultPlan> FaultPlanFor(const QString &progId);

// Installs a plan for the life of the scope.
class FaultPlanScope
{
public:
    FaultPlanScope(QString progId, std::shared_ptr<FaultPlan> plan);
    ~FaultPlanScope();
    FaultPlanScope(const FaultPlanScope &) = delete;
    FaultPlanScope &operator=(const FaultPlanScope &) = delete;

private:
    QString m_progId;
};

} // namespace znmtest
