#include "c_tluabridge.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

#include <QStringList>

namespace {
QString JoinedValues(const QString& name, const QVariantList& values)
{
    QStringList args{name};
    for (const QVariant& value : values) args << value.toString();  // a bool reads "true"/"false"
    return args.join(QLatin1Char(','));
}
}  // namespace

C_TLUABridge::~C_TLUABridge()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::~C_TLUABridge"));
}

void C_TLUABridge::Start()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::Start"));
}

void C_TLUABridge::PlateformCallBack(const QString& name, const QVariantList& values)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::PlateformCallBack(%1)").arg(JoinedValues(name, values)));
}

void C_TLUABridge::TryToQuit(bool quit)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::TryToQuit(%1)").arg(C_TCallTrace::Bool(quit)));
}

void C_TLUABridge::ProjectorUpdate(int x, int y, bool shown)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::ProjectorUpdate(%1,%2,%3)").arg(x).arg(y).arg(C_TCallTrace::Bool(shown)));
}

void C_TLUABridge::SessionError(int code)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::SessionError(%1)").arg(code));
}

bool C_TLUABridge::CallPropertyEvent(const QString& function, quint32 itemId)
{
    TSTANDIN(QStringLiteral("C_TLUABridge::CallPropertyEvent(%1,%2)").arg(function).arg(itemId));
    return C_TArmedAnswers::Answer<bool>("C_TLUABridge::CallPropertyEvent", true);
}

void C_TLUABridge::SetGlobal()
{
    TSTANDIN(QStringLiteral("C_TLUABridge::SetGlobal"));
}
