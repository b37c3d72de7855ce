#pragma once
#include "c_tsave.h"
#include "c_ttestanswers.h"

// A save that the save manager answers as its current one while this object lives, with the
// folder its GetFolder answers. Disarmed on destruction, before the fixture's teardown runs.
class C_TCurrentSave
{
public:
    C_TCurrentSave() { TestSupport::Arm(QStringLiteral("C_TSaveManager::GetCurrentSave"), QVariant::fromValue(&m_save)); }
    explicit C_TCurrentSave(const QString& timeFolder) : C_TCurrentSave()
    {
        TestSupport::Arm(QStringLiteral("C_TSave::GetFolder"), timeFolder);
    }
    ~C_TCurrentSave()
    {
        TestSupport::Disarm(QStringLiteral("C_TSaveManager::GetCurrentSave"));
        TestSupport::Disarm(QStringLiteral("C_TSave::GetFolder"));
    }
    C_TCurrentSave(const C_TCurrentSave&) = delete;
    C_TCurrentSave& operator=(const C_TCurrentSave&) = delete;

    C_TSave* operator->() { return &m_save; }
    C_TSave* Get() { return &m_save; }

private:
    C_TSave m_save;
};
