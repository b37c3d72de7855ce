// Stand-ins of the window operations that later work builds (translation and theme, audio
// and settings, proxy dialogs, saved meetings, message-box answers, dedock): each records its
// call in the call trace and does nothing more, unless its comment says otherwise.
#include "vantrel.h"

#include "c_tcalltrace.h"
#include "tguithread.h"

#include <QAbstractButton>
#include <QToolButton>
#include <QTreeWidgetItem>

// Turns calls on the Vantrel window into text for the call trace: the qualified method name,
// followed in brackets by integer or flag arguments where there are some. Many of the methods
// assert the GUI thread first; a run of them from LoadFontsAndStyleSheet on, and a few later ones,
// go straight to the record. Pointer arguments and the pixmap are left out of the text. The
// methods do not call one another and need no order among themselves. LoadThemeImages alone
// changes members of the window, and GetUserAvatar alone returns a value.
void Vantrel::languageEnglish()
{
    // The thread check stands before the record, so it is reached before the trace text is built;
    // the other methods that have the check keep this order.
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::languageEnglish"));
}

void Vantrel::proxyClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::proxyClick"));
}

void Vantrel::confChangedFromCreateAccount()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::confChangedFromCreateAccount"));
}

void Vantrel::ErrorReport()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::ErrorReport"));
}

void Vantrel::ResetConfFile()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::ResetConfFile"));
}

void Vantrel::EditPseudoValidate()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::EditPseudoValidate"));
}

void Vantrel::showDevToolButtonClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::showDevToolButtonClick"));
}

void Vantrel::showCustomClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::showCustomClick"));
}

void Vantrel::changeCustomClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::changeCustomClick"));
}

void Vantrel::buildCustomClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::buildCustomClick"));
}

void Vantrel::CrashTest()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::CrashTest"));
}

void Vantrel::confChanged()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::confChanged"));
}

void Vantrel::OnSoundTest_Clicked()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnSoundTest_Clicked"));
}

void Vantrel::SelectCustomPath()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SelectCustomPath"));
}

void Vantrel::SetCustomPath()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SetCustomPath"));
}

void Vantrel::optionClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::optionClick"));
}

void Vantrel::AudioDevicePoll()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::AudioDevicePoll"));
}

void Vantrel::VideoDevicePoll()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::VideoDevicePoll"));
}

// The trace text repeats the method's spelling, without the g, so a search of the trace for
// SaveMeetingChanged does not find this call.
void Vantrel::SaveMeetinChanged()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetinChanged"));
}

void Vantrel::DelSaveMeetingClick()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::DelSaveMeetingClick"));
}

void Vantrel::ExportMeetingChangePathClicked()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::ExportMeetingChangePathClicked"));
}

void Vantrel::SaveMeetingChangePathClicked()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetingChangePathClicked"));
}

void Vantrel::SaveMeetingWhileInMeetingChangePathClicked()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetingWhileInMeetingChangePathClicked"));
}

void Vantrel::DialogMeetingRename()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::DialogMeetingRename"));
}

// This name begins with the whole of DialogWNEnd, so a prefix match on the trace finds both
// methods. The opening bracket tells them apart: DialogWNEnd has its value after the name, this
// one has none.
void Vantrel::DialogWNEndChangeLog()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::DialogWNEndChangeLog"));
}

void Vantrel::initPanelMode()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::initPanelMode"));
}

void Vantrel::FirstStartInitAudioPatch()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::FirstStartInitAudioPatch"));
}

// From here to RefreshWindowIcon the methods carry no thread assertion, so a call from another
// thread is not caught at this point; the caller has to know which thread it is on.
void Vantrel::LoadFontsAndStyleSheet()
{
    TSTANDIN(QStringLiteral("Vantrel::LoadFontsAndStyleSheet"));
}

void Vantrel::InitDedock()
{
    TSTANDIN(QStringLiteral("Vantrel::InitDedock"));
}

void Vantrel::FillAudioDevices()
{
    TSTANDIN(QStringLiteral("Vantrel::FillAudioDevices"));
}

void Vantrel::ShowVideoSettings()
{
    TSTANDIN(QStringLiteral("Vantrel::ShowVideoSettings"));
}

void Vantrel::UpdateStartCommand()
{
    TSTANDIN(QStringLiteral("Vantrel::UpdateStartCommand"));
}

void Vantrel::OpenSettingsPanel()
{
    TSTANDIN(QStringLiteral("Vantrel::OpenSettingsPanel"));
}

void Vantrel::RefreshSavedMeetings()
{
    TSTANDIN(QStringLiteral("Vantrel::RefreshSavedMeetings"));
}

void Vantrel::ClearMeetingRowWidgets()
{
    TSTANDIN(QStringLiteral("Vantrel::ClearMeetingRowWidgets"));
}

void Vantrel::RefreshWindowIcon()
{
    TSTANDIN(QStringLiteral("Vantrel::RefreshWindowIcon"));
}

// Unlike the methods just above, this one asserts the GUI thread.
void Vantrel::ReloadTheme()
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::ReloadTheme"));
}

// The argument becomes part of the recorded text: languageChange(2) gives
// "Vantrel::languageChange(2)". Whoever compares trace entries must therefore expect the value as
// well as the name, and two calls with different values give different texts.
void Vantrel::languageChange(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::languageChange(%1)").arg(value));
}

void Vantrel::optionsTabChange(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::optionsTabChange(%1)").arg(value));
}

void Vantrel::devModeChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::devModeChanged(%1)").arg(value));
}

// The value is neither checked nor used as an index, so a negative one is written as it comes: -1
// gives "Vantrel::OnOutputAudio_currentIndexChanged(-1)".
void Vantrel::OnOutputAudio_currentIndexChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnOutputAudio_currentIndexChanged(%1)").arg(value));
}

void Vantrel::OnInputAudio_currentIndexChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnInputAudio_currentIndexChanged(%1)").arg(value));
}

void Vantrel::OnTCPChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnTCPChanged(%1)").arg(value));
}

void Vantrel::OnManualBitrateChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnManualBitrateChanged(%1)").arg(value));
}

void Vantrel::OnAudioBitrateChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnAudioBitrateChanged(%1)").arg(value));
}

void Vantrel::OnVideoBitrateChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnVideoBitrateChanged(%1)").arg(value));
}

void Vantrel::OnWebcamBitrateChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::OnWebcamBitrateChanged(%1)").arg(value));
}

void Vantrel::startWinChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::startWinChanged(%1)").arg(value));
}

void Vantrel::finishedSaveMeeting(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::finishedSaveMeeting(%1)").arg(value));
}

// Shares its beginning with finishedSaveMeeting, so match the text up to the bracket to tell the
// two results apart.
void Vantrel::finishedSaveMeetingWhileMeeting(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::finishedSaveMeetingWhileMeeting(%1)").arg(value));
}

void Vantrel::saveMWMCheckedChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::saveMWMCheckedChanged(%1)").arg(value));
}

void Vantrel::exportMWMCheckedChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::exportMWMCheckedChanged(%1)").arg(value));
}

void Vantrel::finishedProxy(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::finishedProxy(%1)").arg(value));
}

void Vantrel::enableProxyChange(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::enableProxyChange(%1)").arg(value));
}

void Vantrel::ProxyModeChanged(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::ProxyModeChanged(%1)").arg(value));
}

void Vantrel::DialogWNEnd(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::DialogWNEnd(%1)").arg(value));
}

void Vantrel::DialogProxyAskCredentialEnd(int value)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::DialogProxyAskCredentialEnd(%1)").arg(value));
}

void Vantrel::PlayNotificationSound(int value)
{
    TSTANDIN(QStringLiteral("Vantrel::PlayNotificationSound(%1)").arg(value));
}

// The tree item is unnamed and not read, so a null pointer does no harm here. The trace holds the
// column alone, which means that double clicks on two rows in the same column give the same text.
void Vantrel::SaveMeetingDoubleClicked(QTreeWidgetItem*, int column)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetingDoubleClicked(%1)").arg(column));
}

// Differs from SaveMeetingClicked by one letter and by its arguments: this one takes a tree item
// and a column and records the column, as in "Vantrel::SaveMeetinClicked(0)".
void Vantrel::SaveMeetinClicked(QTreeWidgetItem*, int column)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetinClicked(%1)").arg(column));
}

// The button is not read, so the trace shows that the method was called but not which button was
// passed.
void Vantrel::SaveMeetingClicked(QAbstractButton*)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetingClicked"));
}

void Vantrel::SaveMeetingWhileInClicked(QAbstractButton*)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveMeetingWhileInClicked"));
}

// Each arg() call fills the lowest place marker still left, so the order of the two calls decides
// the order in the text: id 3 with result 1 gives "Vantrel::endMessage(3,1)".
void Vantrel::endMessage(int id, int result)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::endMessage(%1,%2)").arg(id).arg(result));
}

// Both flags pass through C_TCallTrace::Bool before they enter the text, audio first and video
// second. The call starts no timer and leads to neither AudioDevicePoll nor VideoDevicePoll.
void Vantrel::StartDevicePolling(bool audio, bool video)
{
    TSTANDIN(QStringLiteral("Vantrel::StartDevicePolling(%1,%2)").arg(C_TCallTrace::Bool(audio), C_TCallTrace::Bool(video)));
}

// The text keeps the parameter order, done and then stage: done 3 in stage 2 gives
// "Vantrel::ShowCloseProgress(3,2)". Swapping the arg() calls would swap the numbers without any
// error.
void Vantrel::ShowCloseProgress(int done, int stage)
{
    TSTANDIN(QStringLiteral("Vantrel::ShowCloseProgress(%1,%2)").arg(done).arg(stage));
}

// The pixmap is neither kept nor written to a file; the trace holds the action number alone.
void Vantrel::SaveScreenshot(qint32 action, const QPixmap&)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("Vantrel::SaveScreenshot(%1)").arg(action));
}

// Of the theme images, only what the pages rely on: the two tool buttons hidden and no page
// kept for the network's return.
void Vantrel::LoadThemeImages()
{
    TSTANDIN(QStringLiteral("Vantrel::LoadThemeImages"));
    // Both buttons are reached through ui without a null check, so the form must have been set up
    // before this method is called.
    ui.m_cordAdmin->hide();
    ui.m_cordroomChat->hide();
    // Page indexes start at 0, so -1 cannot be taken for a page; a value left from before would
    // still name one.
    m_pageAfterNetwork = -1;
}

// The method is const and keeps no picture, so two calls with the same slot give the same result
// and two equal trace entries.
QPixmap Vantrel::GetUserAvatar(quint32 slot) const
{
    TSTANDIN(QStringLiteral("Vantrel::GetUserAvatar(%1)").arg(slot));
    // A default QPixmap is a null pixmap with width and height 0, whatever the slot. Callers can
    // recognise it with isNull() before they scale or draw it.
    return QPixmap();
}
