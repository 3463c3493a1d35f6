/*
 * Holds the one automation object that Office work calls, under a mutex, and builds the built-in
 * one, which drives no program, when none is set.
 */
#include "documents/open/OfficeAutomation.h"

#include <mutex>

namespace pelidor {

namespace {

class NoOfficeAutomation final : public IOfficeAutomation {
public:
    bool Available() const override { return false; }
    TOfficeObject Running(const QString&) override { return nullptr; }
    TOfficeObject Create(const QString&) override { throw EOfficeError(kNoOfficeAutomation); }
    void BringForward(quint64) override {}
};

std::mutex GAutomationGuard;
std::shared_ptr<IOfficeAutomation> GAutomation;

}  // namespace

std::shared_ptr<IOfficeAutomation> OfficeAutomation()
{
    std::lock_guard guard(GAutomationGuard);
    if (!GAutomation)
        GAutomation = std::make_shared<NoOfficeAutomation>();
    // The caller gets its own shared_ptr, so the object lives on through a call even if
    // SetOfficeAutomation replaces it meanwhile.
    return GAutomation;
}

bool OfficeAutomationAvailable()
{
    return OfficeAutomation()->Available();
}

void SetOfficeAutomation(std::shared_ptr<IOfficeAutomation> automation)
{
    std::lock_guard guard(GAutomationGuard);
    GAutomation = std::move(automation);
}

qint64 OfficeInt(const QVariant& value)
{
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? number : 0;
}

}  // namespace pelidor
