#include "c_tinput.h"

#include "c_tcalltrace.h"

void C_TInput::Create()
{
    C_TSingleton<C_TInput>::Create();
}

C_TInput* C_TInput::GetInstance()
{
    return C_TSingleton<C_TInput>::Get();
}

void C_TInput::Delete()
{
    C_TSingleton<C_TInput>::Destroy();
}

C_TInput::~C_TInput()
{
    TSTANDIN(QStringLiteral("C_TInput::~C_TInput"));
}

void C_TInput::Init()
{
    TSTANDIN(QStringLiteral("C_TInput::Init"));
}

void C_TInput::MarkActivity()
{
    TSTANDIN(QStringLiteral("C_TInput::MarkActivity"));
}

void C_TInput::ResetInactivity()
{
    TSTANDIN(QStringLiteral("C_TInput::ResetInactivity"));
}

void C_TInput::SetCommitString(const QString& text)
{
    TSTANDIN(QStringLiteral("C_TInput::SetCommitString(%1)").arg(text));
}

void C_TInput::CloseVirtualKeyboard()
{
    TSTANDIN(QStringLiteral("C_TInput::CloseVirtualKeyboard"));
}
