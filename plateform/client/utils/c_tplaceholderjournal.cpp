#include "c_tplaceholderjournal.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// A running program keeps calling its stand-ins: the journal keeps the newest entries only.
constexpr int kMaxEntries = 100000;

struct S_JournalState
{
    QMutex mutex;
    QStringList entries;  // guarded by mutex
};

// Never destroyed: stand-ins may still record from destructors that run at process end.
S_JournalState& State()
{
    static S_JournalState* state = new S_JournalState();
    return *state;
}
}

void C_TPlaceholderJournal::Record(const QString& entry)
{
    S_JournalState& s = State();
    QMutexLocker lock(&s.mutex);
    if (s.entries.size() >= kMaxEntries) s.entries.removeFirst();
    s.entries.append(entry);
}

QStringList C_TPlaceholderJournal::Entries()
{
    S_JournalState& s = State();
    QMutexLocker lock(&s.mutex);
    return s.entries;
}

void C_TPlaceholderJournal::Clear()
{
    S_JournalState& s = State();
    QMutexLocker lock(&s.mutex);
    s.entries.clear();
}
