#pragma once
// A call-trace hook that keeps nothing, for the programs that read what the product keeps only
// while a hook is installed (the event manager's read-outs) but want no trace: the table
// driver and the benchmarks. Installed for its own lifetime.
#include "c_tcalltrace.h"

class C_TQuietTrace final : public I_TCallTrace
{
public:
    C_TQuietTrace() : m_previous(C_TCallTrace::Get()) { C_TCallTrace::Set(this); }
    ~C_TQuietTrace() override { C_TCallTrace::Set(m_previous); }
    C_TQuietTrace(const C_TQuietTrace&) = delete;
    C_TQuietTrace& operator=(const C_TQuietTrace&) = delete;

    void Record(const QString&) override {}

private:
    I_TCallTrace* const m_previous;
};
