#pragma once
#include "c_tsave.h"
#include "c_tsavemanager.h"

// What tests set of the save manager's stand-in: the saves it knows, as the scans at its
// creation would find them, and the current save, as a read of one would make it.
class C_TSaveManagerProbe
{
public:
    // A known save under the low 32 bits of the id; replaces one with the same key.
    static C_TSave* AddSave(C_TSaveManager& saves, quint64 id, const QString& name, bool project)
    {
        C_TSave& save = saves.Entry(static_cast<quint32>(id));
        save.m_id = id;
        save.m_name = name;
        save.m_project = project;
        return &save;
    }
    // The save GetCurrentSave answers (not owned); the one it answered before.
    static C_TSave* SetCurrent(C_TSaveManager& saves, C_TSave* save)
    {
        C_TSave* before = saves.m_current;
        saves.m_current = save;
        return before;
    }
    static C_TSave* Current(const C_TSaveManager& saves) { return saves.m_current; }
};
