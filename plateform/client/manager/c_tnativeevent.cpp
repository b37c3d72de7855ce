/*
 * Handles numbered requests to the running program by passing them to the main object or the
 * window. Handle works in two steps: the first switch finishes the requests that need no text and
 * rejects unknown numbers, and the second stores the text that came with the others.
 */
#include "c_tnativeevent.h"

#include "c_tinstancechannel.h"
#include "c_tmain.h"
#include "c_tsignalrelay.h"
#include "i_tadmingui.h"

bool C_TNativeEvent::nativeEventFilter(const QByteArray&, void*, long*)
{
    return false;
}

bool C_TNativeEvent::Handle(quint32 number, const QString& text, long* result)
{
    C_TMain* main = C_TMain::Get();
    switch (number) {
    case C_TSignalRelay::kSessionEndMessage:
    case C_TInstanceChannel::kStopRequest:
        if (main) main->RequestStop();
        if (result) *result = 1;
        return true;
    case C_TInstanceChannel::kShowFocus:
        if (m_gui) m_gui->AskShowFocusUI(false);
        return true;
    case C_TInstanceChannel::kCheckSaveToLoad:
        if (m_gui) m_gui->StartHomePageCheckSaveToLoad();
        return true;
    case C_TInstanceChannel::kLinkToJoin:
    case C_TInstanceChannel::kAuthToken:
    case C_TInstanceChannel::kPrivatePackage:
    case C_TInstanceChannel::kJoinCode:
        break;
    default:
        return false;
    }
    if (text.isEmpty() || !main) return true;
    // Longer texts are cut to the channel's limit, shorter ones pass whole.
    const QString value = text.left(C_TInstanceChannel::kMaxTextLength);
    switch (number) {
    case C_TInstanceChannel::kLinkToJoin: main->SetLinkToJoin(value, QString()); break;
    case C_TInstanceChannel::kAuthToken: main->SetAuthToken(value); break;
    case C_TInstanceChannel::kPrivatePackage: main->SetPrivatePackage(value); break;
    // Here the default is kJoinCode, since the first switch lets through no other number without a
    // case below.
    default: main->SetPendingJoinCode(value); break;
    }
    return true;
}
