#pragma once
#include "i_tshortcut.h"
#include "slb.h"

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>

class QKeySequence;

// The script class "Shortcut": a key sequence typed while the renderer widget has the keyboard
// focus calls the script method "Callback" of the object's script class ("Shortcut" or a
// script subclass). The shortcut is a QAction on the widget (the widget's object tree owns
// it); the object joins the event manager's shortcut list when made and leaves it when
// destroyed. Two owners, one end: the script value (Default policy) or the manager's Reset,
// whichever comes first; being a Tracked hybrid, the other then deletes nothing. A destroyed
// shortcut leaves its action on the widget, switched off. GUI thread only.
class C_OLKShortcut : public QObject, public OLK::Hybrid<C_OLKShortcut>, public I_TShortcut
{
    Q_OBJECT
public:
    // The key text in Qt's native form ("Ctrl+S", chords joined by ", "); one that does not
    // parse gives an empty sequence, which never fires.
    explicit C_OLKShortcut(const QString& keys);
    // The kit's copy of a script value: it shares the action and switches it off at once, and
    // is not in the manager's list.
    C_OLKShortcut(const C_OLKShortcut& other);
    C_OLKShortcut& operator=(const C_OLKShortcut&) = delete;
    ~C_OLKShortcut() override;

    // Made by the kit in its blocks, deleted with delete by the manager's Reset.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
    // The sequence a key text gives: the empty one when it does not parse.
    static QKeySequence ParseKeys(const QString& keys);

    // Calls the script method "Callback" with the object; its result is read, then ignored.
    virtual bool Callback();
    // Null without a renderer widget, or once the widget is gone.
    QAction* GetAction() const { return m_action; }

private slots:
    void ShortcutActivated();

private:
    void SwitchOff();

    QPointer<QAction> m_action;  // owned by the renderer widget
};
OLK_TYPE_NAME(C_OLKShortcut, "class C_OLKShortcut")
