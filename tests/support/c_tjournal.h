#pragma once
#include "c_tplaceholderjournal.h"

#include <QString>
#include <QStringList>

// Reading the stand-ins' call journal from tests.
namespace TestSupport {
inline QStringList Journal()
{
    return C_TPlaceholderJournal::Entries();
}

// How many entries equal the text exactly.
inline int JournalCount(const QString& exactEntry)
{
    return Journal().count(exactEntry);
}

// Position of the first entry equal to the text, -1 when absent.
inline int JournalIndex(const QString& exactEntry)
{
    return Journal().indexOf(exactEntry);
}

inline void JournalClear()
{
    C_TPlaceholderJournal::Clear();
}
}
