#pragma once
#include "tscriptglobals.h"

// Gives the rows of one global another body for one scope, then the body they had.
class C_TScopedScriptGlobalBody
{
public:
    C_TScopedScriptGlobalBody(const char* name, T_ScriptGlobalBody body)
        : m_name(name), m_previous(SetScriptGlobalBody(name, body))
    {
    }
    ~C_TScopedScriptGlobalBody() { SetScriptGlobalBody(m_name, m_previous); }
    C_TScopedScriptGlobalBody(const C_TScopedScriptGlobalBody&) = delete;
    C_TScopedScriptGlobalBody& operator=(const C_TScopedScriptGlobalBody&) = delete;

private:
    const char* m_name;
    T_ScriptGlobalBody m_previous;
};
