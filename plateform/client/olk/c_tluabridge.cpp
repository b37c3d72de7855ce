#include "c_tluabridge.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

#include <QStringList>

// The bodies below are stand-ins until the script host is built: no state is opened, every
// entry point traces its call and answers its failure value.

namespace {
QString JoinedValues(const QString& name, const QVariantList& values)
{
    QStringList args{name};
    for (const QVariant& value : values) args << value.toString();  // a bool reads "true"/"false"
    return args.join(QLatin1Char(','));
}
}  // namespace

C_TLUABridge::C_TLUABridge(C_TPackage* package)
    : m_package(package)
{
}

C_TLUABridge::~C_TLUABridge()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::~C_TLUABridge"));
}

bool C_TLUABridge::Init(const QString& scriptPath)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::Init"));
    m_scriptPath = scriptPath;
    return false;
}

bool C_TLUABridge::InitGlobal(bool)
{
    s_globalMode = true;
    return false;
}

bool C_TLUABridge::InitGlobalRes(bool)
{
    s_globalMode = true;
    return false;
}

void C_TLUABridge::SetGlobalMode()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::SetGlobalMode"));
    s_globalMode = true;
}

void C_TLUABridge::Start()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::Start"));
    m_sessionStarted = true;
}

bool C_TLUABridge::Export()
{
    return true;
}

bool C_TLUABridge::TryToQuit(int value)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::TryToQuit(%1)").arg(value));
    return true;
}

void C_TLUABridge::CancelQuit() {}

bool C_TLUABridge::Shut()
{
    s_globalMode = false;
    m_sessionStarted = false;
    s_centring.Clear();
    return false;
}

bool C_TLUABridge::FrameUpdate()
{
    return false;
}

void C_TLUABridge::SessionError(int code)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::SessionError(%1)").arg(code));
}

bool C_TLUABridge::CallFunction(const QString&, C_TProperty*, int, const void*, const void*)
{
    return false;
}

bool C_TLUABridge::CallPropertyEvent(const QString& function, quint32 itemId)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::CallPropertyEvent(%1,%2)").arg(function).arg(itemId));
    return C_TArmedAnswers::Answer<bool>("C_TLUABridge::CallPropertyEvent", true);
}

int C_TLUABridge::CreateATxtDoc(const QString&, const QString&)
{
    return 0;
}

int C_TLUABridge::DeployADocument(const QString&, int, int, int, int, int, int, int, int, bool)
{
    return 0;
}

int C_TLUABridge::CreateADocument(const QString&, int, int, int, int, bool, int, bool)
{
    return 0;
}

bool C_TLUABridge::CheckExcelFile(const QString&)
{
    return false;
}

bool C_TLUABridge::AddPageToDocument(int, int)
{
    return false;
}

void C_TLUABridge::EndDocument(int) {}

bool C_TLUABridge::PlateformCallBack(const QString& name, const QVariantList& values)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::PlateformCallBack(%1)").arg(JoinedValues(name, values)));
    return false;
}

void C_TLUABridge::ProjectorUpdate(int x, int y, bool shown)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::ProjectorUpdate(%1,%2,%3)").arg(x).arg(y).arg(C_TCallTrace::Bool(shown)));
}

bool C_TLUABridge::LoadItem(int, int, const QString&)
{
    return false;
}

void C_TLUABridge::SetSelectedRoom(int) {}

bool C_TLUABridge::IsTableOpen(int)
{
    return true;
}

bool C_TLUABridge::PutLuaFunctionOnStack(lua_State*, const QString&, int& count)
{
    count = 0;
    return false;
}

void C_TLUABridge::ReportLuaStatus(const QString&, int) {}

int C_TLUABridge::TCallFunction(lua_State*)
{
    return 0;
}
