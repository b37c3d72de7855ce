#pragma once
#include <QString>
#include <QVariantList>

// A package's bridge to its scripts. The body is a stand-in until the script host is
// built: it records its calls in the placeholder journal, the values joined with ",".
class C_TLUABridge
{
public:
    C_TLUABridge() = default;
    ~C_TLUABridge();

    void Start();
    // Records "C_TLUABridge::PlateformCallBack(<name>,<value>,...)".
    void PlateformCallBack(const QString& name, const QVariantList& values);
    void TryToQuit(bool quit);
    void ProjectorUpdate(int x, int y, bool shown);
};
