#include "c_tcustoresmgr.h"

#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "tlog.h"
#include "tscripteventtypes.h"

namespace {
// Debian's fonts-liberation.
const QString kLiberationFolder = QStringLiteral("/usr/share/fonts/truetype/liberation/");
// The main window's own pictures, built into the program.
const QString kBuiltInThemeFolder = QStringLiteral(":/Vantrel/Themes/Dark/UI/");
const char* const kBuiltInThemeFiles[] = {"icon.png", "options.png", "next.png", "next_d.png", "back-hand.png"};
}  // namespace

C_TCustoResMgr::C_TCustoResMgr()
{
    m_paths.insert(QStringLiteral("LiberationMono-Regular.ttf"), kLiberationFolder + QStringLiteral("LiberationMono-Regular.ttf"));
    m_paths.insert(QStringLiteral("segoeui.ttf"), kLiberationFolder + QStringLiteral("LiberationSans-Regular.ttf"));
    for (const char* file : kBuiltInThemeFiles)
        m_paths.insert(QString::fromLatin1(file), kBuiltInThemeFolder + QString::fromLatin1(file));
}

C_TCustoResMgr::~C_TCustoResMgr()
{
    TSTANDIN(QStringLiteral("C_TCustoResMgr::~C_TCustoResMgr"));
}

void C_TCustoResMgr::Reload()
{
    TSTANDIN(QStringLiteral("C_TCustoResMgr::Reload"));
}

QString C_TCustoResMgr::GetPath(const QString& name) const
{
    const auto found = m_paths.constFind(name);
    if (found != m_paths.constEnd()) return found.value();
    const QString text = name + QStringLiteral(" does not exist.");
    TLOG_WARNING(text);
    if (C_TMain* main = C_TMain::Get())
        if (C_TEventManager* events = main->GetEventManager()) {
            TEvent event;
            event.m_type = TScriptEvent::LuaErrorEvent;
            event.m_text1 = text;
            events->PostEvent(event);
        }
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return (paths ? paths->GetCurrentThemeFolder() : QString()) + name;
}
