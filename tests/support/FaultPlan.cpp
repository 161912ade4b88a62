/*
 * Decides which calls of a server fail in a test, and keeps the plans in one table shared by the
 * whole process. A test arms a plan and installs it under a program id; the wrapping server looks
 * it up with FaultPlanFor and calls Next once per call, which counts and decides in one step. The
 * table and each plan have their own mutex. Plans are held by shared pointer, so one that is
 * removed during a call lives until that call lets go of it.
 */
#include "tests/support/FaultPlan.h"

#include <QMutexLocker>
#include <atomic>

namespace znmtest {

namespace {

struct Installed
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<FaultPlan>> plans; // by upper-cased program id
    std::atomic<int> count{0};
};

Installed &Plans()
{
    static Installed installed;
    return installed;
}

} // namespace

void FaultPlan::Arm(const QString &target, int onCall, Action action, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_armed[target.toUpper()].append(Armed{onCall, Fault{action, text}});
}

FaultPlan &FaultPlan::Refuse(const QString &target, int onCall, const QString &text)
{
    Arm(target, onCall, Action::Refuse, text);
    return *this;
}

FaultPlan &FaultPlan::Throw(const QString &target, int onCall, const QString &text)
{
    Arm(target, onCall, Action::Throw, text);
    return *this;
}

int FaultPlan::Calls(const QString &target) const
{
    QMutexLocker lock(&m_mutex);
    return m_calls.value(target.toUpper());
}

std::optional<FaultPlan::Fault> FaultPlan::Next(const QString &target)
{
    QMutexLocker lock(&m_mutex);
    const QString key = target.toUpper();
    const int call = ++m_calls[key];
    // The first match in arming order wins: with Refuse at 4 armed before Throw at EveryCall, the
    // fourth call is refused and the others throw.
    for (const Armed &a : m_armed.value(key))
        if (a.OnCall == EveryCall || a.OnCall == call)
            return a.What;
    return std::nullopt;
}

void InstallFaultPlan(const QString &progId, std::shared_ptr<FaultPlan> plan)
{
    Installed &p = Plans();
    QMutexLocker lock(&p.mutex);
    p.plans.insert(progId.toUpper(), std::move(plan));
    // Taken from the size and not incremented, because insert may have replaced a plan.
    p.count = int(p.plans.size());
}

void RemoveFaultPlan(const QString &progId)
{
    Installed &p = Plans();
    QMutexLocker lock(&p.mutex);
    p.plans.remove(progId.toUpper());
    p.count = int(p.plans.size());
}

std::shared_ptr<FaultPlan> FaultPlanFor(const QString &progId)
{
    Installed &p = Plans();
    // Spares the mutex when no plan is installed. The load is relaxed, so install a plan before
    // starting the threads whose calls it should affect.
    if (p.count.load(std::memory_order_relaxed) == 0)
        return nullptr;
    QMutexLocker lock(&p.mutex);
    return p.plans.value(progId.toUpper());
}

FaultPlanScope::FaultPlanScope(QString progId, std::shared_ptr<FaultPlan> plan)
    : m_progId(std::move(progId))
{
    InstallFaultPlan(m_progId, std::move(plan));
}

FaultPlanScope::~FaultPlanScope()
{
    RemoveFaultPlan(m_progId);
}

} // namespace znmtest
