/*
 * Declares the log that callers write to without depending on the class behind it. The levelled
 * calls carry a message and its call site, the script and WebRTC calls a message alone. The same
 * object also takes the switches, flush controls and packing, so callers that write and callers
 * that manage the log share one interface.
 */
#pragma once
#include <QString>
#include <QStringList>

// The process log as every caller sees it; C_TLogFile implements it.
class I_TLog
{
public:
    // Virtual, so that deleting an implementation through this type runs its own destructor.
    virtual ~I_TLog() = default;
    virtual bool Log1(const QString& message, const QString& site) = 0;
    virtual bool Log2(const QString& message, const QString& site) = 0;
    virtual bool Log3(const QString& message, const QString& site) = 0;
    virtual bool LogSignificant(const QString& message, const QString& site) = 0;
    virtual bool LogWarning(const QString& message, const QString& site) = 0;
    virtual bool LogError(const QString& message, const QString& site) = 0;
    virtual bool LogScript(const QString& message) = 0;
    virtual bool LogScriptError(const QString& message) = 0;
    virtual bool LogScriptWarning(const QString& message) = 0;
    virtual bool LogWebrtc(const QString& message) = 0;
    virtual void SetEnabled(bool on) = 0;
    virtual void EnableLog2(bool on) = 0;
    virtual void EnableLog3(bool on) = 0;
    virtual bool Pack(const QString& archivePath, const QString& userInformation) = 0;
    virtual void SetAlwaysFlush(bool on) = 0;
    virtual void FlushOnce() = 0;
    virtual QStringList TakePendingLines() = 0;
};
