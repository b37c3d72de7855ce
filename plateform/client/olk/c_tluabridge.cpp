#include "c_tluabridge.h"

#include "c_tplaceholderjournal.h"

#include <QStringList>

C_TLUABridge::~C_TLUABridge()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLUABridge::~C_TLUABridge"));
}

void C_TLUABridge::Start()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLUABridge::Start"));
}

void C_TLUABridge::PlateformCallBack(const QString& name, const QVariantList& values)
{
    QStringList args{name};
    for (const QVariant& value : values) args << value.toString();  // a bool reads "true"/"false"
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLUABridge::PlateformCallBack(%1)").arg(args.join(QLatin1Char(','))));
}

void C_TLUABridge::TryToQuit(bool quit)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLUABridge::TryToQuit(%1)").arg(C_TPlaceholderJournal::Bool(quit)));
}

void C_TLUABridge::ProjectorUpdate(int x, int y, bool shown)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TLUABridge::ProjectorUpdate(%1,%2,%3)")
                                      .arg(x)
                                      .arg(y)
                                      .arg(C_TPlaceholderJournal::Bool(shown)));
}
