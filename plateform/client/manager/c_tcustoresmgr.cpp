/*
 * Builds a table from bare file name to absolute path for the current theme and answers lookups
 * from it. Reload clears the table and walks the theme folder through ListRecurse, which starts a
 * fresh set of visited folders and hands it to ListFolder; that one calls itself for each new
 * sub-folder. Lookups read the table alone, so a file added on disk stays unknown until the next
 * Reload.
 */
#include "c_tcustoresmgr.h"

#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tpathmanager.h"
#include "i_tpackagemanager.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
// What identifies a folder once, so that a link back to a folder already listed adds
// nothing: resource trees have no links; on disk the link-free path.
QString FolderIdentity(const QFileInfo& folder)
{
    if (folder.filePath().startsWith(QLatin1Char(':'))) return QDir::cleanPath(folder.filePath());
    // Empty when the folder has vanished since it was listed; ListFolder skips such an entry.
    return folder.canonicalFilePath();
}

bool IsScriptRunning()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    if (!packages || !packages->IsPackageRunning()) return false;
    C_TPackage* package = packages->GetCurrentPackage();
    return package && package->GetScriptBridge();
}
}  // namespace

C_TCustoResMgr::~C_TCustoResMgr()
{
    TTRACE(QStringLiteral("C_TCustoResMgr::~C_TCustoResMgr"));
}

void C_TCustoResMgr::Reload()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TCustoResMgr::Reload"));
    // Cleared ahead of the early returns, so that files of the former theme cannot still be found.
    m_paths.clear();
    // No theme selected (a configured one that is not installed): its folder would be the
    // themes root, holding every registered theme.
    if (C_TPathManager::GetCurrentThemeName().isEmpty()) return;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    ListRecurse(paths->GetCurrentThemeFolder());
}

bool C_TCustoResMgr::ListRecurse(const QString& folder)
{
    // One set serves the whole walk, down through all levels of the recursion.
    QSet<QString> listed;
    return ListFolder(folder, listed);
}

bool C_TCustoResMgr::ListFolder(const QString& folder, QSet<QString>& listed)
{
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    // Entered before the content is read, so that a link inside pointing back to this folder is
    // recognised.
    listed.insert(FolderIdentity(info));
    bool result = true;
    QDirIterator entries(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1Char('.'))) continue;
        if (entry.isDir()) {
            const QString identity = FolderIdentity(entry);
            // A link to a folder listed already (a loop among them) adds nothing.
            if (identity.isEmpty() || listed.contains(identity)) continue;
            // A failure below is remembered but does not end the walk; the remaining entries are
            // still listed.
            if (!ListFolder(entry.filePath(), listed)) result = false;
            continue;
        }
        const QString path = entry.absoluteFilePath();
        const auto kept = m_paths.constFind(name);
        // If a/tile.jpg is met before b/tile.jpg, "tile.jpg" stays with a. The iterator promises
        // no order, so themes need unique names.
        if (kept == m_paths.constEnd()) {
            m_paths.insert(name, path);
            continue;
        }
        result = false;
        TLOG_ERROR(QStringLiteral("C_TCustoResMgr::ListRecurse() > Dupplicate ressource name : ") + path +
                   QStringLiteral(" / ") + kept.value());
    }
    return result;
}

QString C_TCustoResMgr::GetPath(const QString& name) const
{
    const auto found = m_paths.constFind(name);
    if (found != m_paths.constEnd()) return found.value();
    const QString text = name + QStringLiteral(" does not exist.");
    TLOG_WARNING(text);
    if (IsScriptRunning())
        if (C_TMain* main = C_TMain::Get())
            if (C_TEventManager* events = main->GetEventManager()) {
                TEvent event(TScriptEvent::LuaErrorEvent);
                event.m_text = text;
                events->PostEvent(event);
            }
    return QString();
}
