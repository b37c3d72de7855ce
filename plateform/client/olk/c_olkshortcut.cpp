/*
 * Ties a key sequence to a script object through a QAction placed on the renderer widget. Qt's
 * triggered signal reaches ShortcutActivated, which looks for the script method "Callback" and
 * calls it if found. The action is held by a QPointer, which turns null when the widget deletes
 * it, so code here tests it before use.
 */
#include "c_olkshortcut.h"

#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"

#include <QAction>
#include <QKeySequence>

namespace {
const QString kShortcutCounter = QStringLiteral("C_OLKShortcut");

C_TEventManager* ShortcutEvents()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}
}  // namespace

C_OLKShortcut::C_OLKShortcut(const QString& keys)
{
    TASSERT_GUI_THREAD();
    CountInstanceCreated(kShortcutCounter);
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) {
        m_action = new QAction(widget);
        widget->addAction(m_action);
        m_action->setShortcut(ParseKeys(keys));
        // Qt's default context is the whole window; this one limits the keys to the time the
        // widget itself has the focus.
        m_action->setShortcutContext(Qt::WidgetShortcut);
        connect(m_action.data(), &QAction::triggered, this, &C_OLKShortcut::ShortcutActivated);
    } else {
        TLOG_WARNING(QStringLiteral("C_OLKShortcut::C_OLKShortcut() No renderer widget, the shortcut never fires"));
    }
    if (C_TEventManager* events = ShortcutEvents())
        events->AddShortcut(this);
    else
        TLOG_WARNING(QStringLiteral("C_OLKShortcut::C_OLKShortcut() No event manager"));
}

// A QObject cannot be copied, so the copy starts with a fresh base and no connection to the
// action's signal.
C_OLKShortcut::C_OLKShortcut(const C_OLKShortcut& other)
    : QObject(), OLK::Hybrid<C_OLKShortcut>(other), I_TShortcut(other), m_action(other.m_action)
{
    CountInstanceCreated(kShortcutCounter);
    SwitchOff();
}

C_OLKShortcut::~C_OLKShortcut()
{
    CountInstanceDeleted(kShortcutCounter);
    SwitchOff();
    if (C_TEventManager* events = ShortcutEvents()) events->RemoveShortcut(this);
}

void* C_OLKShortcut::operator new(std::size_t size) noexcept
{
    return OLK::Malloc(size);
}

void C_OLKShortcut::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

void C_OLKShortcut::RegisterScriptClass()
{
    OLK::Class<C_OLKShortcut>("Shortcut").constructor<const QString&>().hybrid();
}

QKeySequence C_OLKShortcut::ParseKeys(const QString& keys)
{
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::NativeText);
    // One unknown key empties the whole sequence: with a valid first chord and an unknown second,
    // keeping the first would fire on keys the script did not ask for. The mask removes Ctrl,
    // Shift and the like before the comparison.
    for (int i = 0; i < sequence.count(); ++i)
        if ((sequence[uint(i)] & ~Qt::KeyboardModifierMask) == Qt::Key_unknown) return QKeySequence();
    return sequence;
}

bool C_OLKShortcut::Callback()
{
    return CallScriptEvent("Callback");
}

// Asked at every activation: a "Callback" defined after a missed one is found; once found,
// the kit's call keeps the function of that first call.
void C_OLKShortcut::ShortcutActivated()
{
    TASSERT_GUI_THREAD();
    lua_State* L = getLuaState();
    if (!L) return;
    const int top = lua_gettop(L);
    const bool found = getMethod("Callback");
    // Drops whatever the lookup left, so Callback starts from the stack as it was.
    lua_settop(L, top);
    if (found) Callback();
}

void C_OLKShortcut::SwitchOff()
{
    // Null without a renderer widget or after the widget has deleted the action; the destructor
    // can run in either case.
    if (!m_action) return;
    m_action->setShortcut(QKeySequence());
    m_action->setEnabled(false);
}
