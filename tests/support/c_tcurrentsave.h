#pragma once
#include "c_tmain.h"
#include "c_tsave.h"
#include "c_tsavemanagerprobe.h"
#include "c_ttestanswers.h"

#include <gtest/gtest.h>

// A save that the controller's save manager holds as its current one, as a read of it would
// make it, with the folder its GetFolder answers. On destruction, before the fixture's
// teardown runs, the manager's current save is the one before again, unless the case made
// another one current meanwhile.
class C_TCurrentSave
{
public:
    C_TCurrentSave() : m_saves(C_TMain::Get() ? C_TMain::Get()->GetSaveManager() : nullptr)
    {
        if (!m_saves) {
            ADD_FAILURE() << "no save manager to hold the current save";
            return;
        }
        m_before = C_TSaveManagerProbe::SetCurrent(*m_saves, &m_save);
    }
    explicit C_TCurrentSave(const QString& timeFolder) : C_TCurrentSave()
    {
        TestSupport::Arm(QStringLiteral("C_TSave::GetFolder"), timeFolder);
    }
    ~C_TCurrentSave()
    {
        C_TMain* main = C_TMain::Get();
        if (m_saves && main && main->GetSaveManager() == m_saves && C_TSaveManagerProbe::Current(*m_saves) == &m_save)
            C_TSaveManagerProbe::SetCurrent(*m_saves, m_before);
        TestSupport::Disarm(QStringLiteral("C_TSave::GetFolder"));
    }
    C_TCurrentSave(const C_TCurrentSave&) = delete;
    C_TCurrentSave& operator=(const C_TCurrentSave&) = delete;

    C_TSave* operator->() { return &m_save; }
    C_TSave* Get() { return &m_save; }

private:
    C_TSave m_save;
    C_TSaveManager* const m_saves;
    C_TSave* m_before = nullptr;
};
