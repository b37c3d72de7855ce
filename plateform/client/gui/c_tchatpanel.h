#pragma once
#include <QPointer>
#include <QWidget>

class C_TChatInstance;

// A panel that shows one chat. Until the chat widgets land it keeps the attached chat and
// records each attachment "C_TChatPanel::SetChat(<panel>,<set|null>)"; it shows nothing.
class C_TChatPanel : public QWidget
{
    Q_OBJECT
public:
    explicit C_TChatPanel(QWidget* parent);

    // Attaches the chat in place of the previous one; null detaches.
    void SetChat(C_TChatInstance* chat);
    C_TChatInstance* GetChat() const;

private:
    QPointer<C_TChatInstance> m_chat;  // not owned: the chat manager owns its chats
};
