#pragma once
#include <QString>

// Receives a record of the calls that pass a trace point. Only tests install one: the
// program runs with none and records nothing. May be called from any thread.
class I_TCallTrace
{
public:
    virtual ~I_TCallTrace() = default;
    // Entries read "Class::Method" or "Class::Method(a,b)"; a destruction "Class::~Class".
    virtual void Record(const QString& entry) = 0;
};
