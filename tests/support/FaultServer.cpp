/*
 * Wraps an application server so that chosen calls fail before they reach it. Each of the three
 * entry points first asks Armed, which finds the plan, counts the call and raises an armed throw
 * itself. A refusal comes back to the entry point, which turns it into its own kind of failure;
 * with no fault, the arguments go on to the inner server. RegisterFaultServer registers this
 * wrapper around the budget sequence server.
 */
#include "tests/support/FaultServer.h"

#include "platform/rtl/Exception.h"
#include "server/Identity.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"

namespace znmtest {

namespace {

class FaultServer final : public appserver::IAppServer
{
public:
    FaultServer(QString progId, std::unique_ptr<appserver::IAppServer> inner)
        : m_progId(std::move(progId)), m_inner(std::move(inner))
    {
    }

    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override
    {
        // A provider call returns no status, so its refusal has to be an exception, of the type
        // ProvidersTest expects from real refusals.
        if (const auto fault = Armed(provider))
            throw rtl::EDatabaseError(fault->Text);
        m_inner->ProviderGetData(provider, commandText, params, into);
    }

    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        // The output is left as the caller passed it; only the error text and the result 1 report
        // the refusal.
        if (const auto fault = Armed(name)) {
            errorText = fault->Text;
            return 1;
        }
        return m_inner->ExecRemoteFunction(name, params, output, errorText);
    }

    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        if (const auto fault = Armed(method)) {
            message = fault->Text;
            return rtl::Variant(int32_t(1));
        }
        return m_inner->Invoke(method, inputs, output, message);
    }

private:
    // The refusal armed for this call of `target`; a throw is raised here.
    std::optional<FaultPlan::Fault> Armed(const QString &target) const
    {
        // Looked up on every call, so a plan installed or removed after the server was created
        // still takes effect. The local pointer keeps the plan alive during the call.
        const std::shared_ptr<FaultPlan> plan = FaultPlanFor(m_progId);
        if (!plan)
            return std::nullopt;
        std::optional<FaultPlan::Fault> fault = plan->Next(target);
        if (fault && fault->What == FaultPlan::Action::Throw)
            throw rtl::Exception(fault->Text);
        return fault;
    }

    QString m_progId;
    std::unique_ptr<appserver::IAppServer> m_inner;
};

} // namespace

std::unique_ptr<appserver::IAppServer> WithFaults(QString progId,
                                                  std::unique_ptr<appserver::IAppServer> inner)
{
    return std::make_unique<FaultServer>(std::move(progId), std::move(inner));
}

void RegisterFaultServer()
{
    appserver::RegisterServer(
        server::kNmPrgseProgId, server::kNmPrgseClassId, [](const data::ConnectionParams &params) {
            // The id given to the wrapper is the key for its plan, so a FaultPlanScope must use
            // kNmPrgseProgId to reach this server.
            return WithFaults(server::kNmPrgseProgId,
                              server::CreateNmPrgseServer(server::kNmPrgseProgId, params));
        });
}

} // namespace znmtest
