#pragma once
#include <QString>

// What the log asks of the controller, which sits above utils/: the controller installs one
// once it exists (C_TLogFile::SetHost). Called on any logging thread, never under the log's
// own locks.
class I_TLogHost
{
public:
    virtual ~I_TLogHost() = default;
    // One of the first errors of the process, for the back-end log.
    virtual void CopyError(const QString& message) = 0;
    // The number the next log pack gives its session: the stored one plus one.
    virtual int NextLogSession() = 0;
    // Stores the number a log pack gave its session.
    virtual void StoreLogSession(int session) = 0;
};
