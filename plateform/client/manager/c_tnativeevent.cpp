#include "c_tnativeevent.h"

#include "c_tmain.h"
#include "i_tadmingui.h"

bool C_TNativeEvent::nativeEventFilter(const QByteArray&, void*, long*)
{
    return false;
}

bool C_TNativeEvent::Handle(quint32 number, const QString& text, long* result)
{
    C_TMain* main = C_TMain::Get();
    switch (number) {
    case 17:    // session end
    case 3026:  // stop request
        if (main) main->RequestStop();
        if (result) *result = 1;
        return true;
    case 3025:
        if (m_gui) m_gui->AskShowFocusUI(false);
        return true;
    case 3027:
        if (m_gui) m_gui->StartHomePageCheckSaveToLoad();
        return true;
    case 3028:
    case 3029:
    case 3030:
    case 3031:
        break;
    default:
        return false;
    }
    if (text.isEmpty() || !main) return true;
    const QString value = text.left(255);
    switch (number) {
    case 3028: main->SetLinkToJoin(value, QString()); break;
    case 3029: main->SetAuthToken(value); break;
    case 3030: main->SetPrivatePackage(value); break;
    default: main->SetPendingJoinCode(value); break;
    }
    return true;
}
