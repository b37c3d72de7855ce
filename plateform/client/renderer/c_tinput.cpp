#include "c_tinput.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TInput* g_input = nullptr;
}

void C_TInput::Create()
{
    if (!g_input) g_input = new C_TInput();
}

C_TInput* C_TInput::GetInstance()
{
    return g_input;
}

void C_TInput::Delete()
{
    C_TInput* input = g_input;
    g_input = nullptr;
    delete input;
}

C_TInput::~C_TInput()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::~C_TInput"));
}

void C_TInput::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::Init"));
}

void C_TInput::MarkActivity()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::MarkActivity"));
}

void C_TInput::ResetInactivity()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::ResetInactivity"));
}

void C_TInput::SetCommitString(const QString& text)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::SetCommitString(%1)").arg(text));
}

void C_TInput::CloseVirtualKeyboard()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TInput::CloseVirtualKeyboard"));
}
