// The client's sources reach the room-server manager, the item and resource managers and the
// scene objects' kinds through what their getters and interfaces give, never by a cast past
// them: a scan of plateform/ for each such cast.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {
QString CastsSourceDir()
{
    return qEnvironmentVariable("QELLAN_SOURCE_DIR");
}

// "file:line: text" of every line under plateform/ (files whose name matches `files`) that
// matches `pattern`; a cast written over two lines is read as one.
QStringList CastMatches(const QRegularExpression& pattern, const QRegularExpression& files)
{
    QStringList found;
    QDirIterator it(CastsSourceDir() + QStringLiteral("/plateform"), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(CastsSourceDir().size() + 1);
        if (!files.match(relative).hasMatch()) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            const QString next = n + 1 < lines.size() ? lines[n + 1] : QString();
            // A match of the next line alone is reported at that line.
            const bool split = !pattern.match(next).hasMatch()
                               && pattern.match(lines[n] + QLatin1Char(' ') + next.trimmed()).hasMatch();
            if (pattern.match(lines[n]).hasMatch() || split)
                found << QStringLiteral("%1:%2: %3").arg(relative).arg(n + 1).arg(lines[n].trimmed());
        }
    }
    return found;
}

struct S_TCastRule
{
    const char* what;
    QRegularExpression pattern;
    QRegularExpression files;  // relative to the source tree
};

enum CastRuleIndex { kServers, kManagers, kManagerMembers, kSceneKinds };

const std::vector<S_TCastRule>& CastRules()
{
    static const std::vector<S_TCastRule> rules = {
        {"the room-server manager", QRegularExpression(QStringLiteral("_cast<\\s*C_TProcotolServerManager\\b")),
         QRegularExpression(QStringLiteral("."))},
        {"the controller's item and resource managers",
         QRegularExpression(QStringLiteral("_cast<[^>]*>\\s*\\([^;]*Get(Item|Resource)Manager\\(\\)")),
         QRegularExpression(QStringLiteral("."))},
        {"the controller's item and resource managers, as members",
         QRegularExpression(QStringLiteral("_cast<[^>]*>\\s*\\(\\s*m_(item|resource)Manager\\s*\\)")),
         QRegularExpression(QStringLiteral("^plateform/client/manager/c_tmain"))},
        {"the item's scene object", QRegularExpression(QStringLiteral("_cast<\\s*(const\\s+)?C_TSceneObject\\w*\\s*\\*")),
         QRegularExpression(QStringLiteral("^plateform/client/items/c_titem[^/]*\\.cpp$"))},
    };
    return rules;
}
}  // namespace

TEST(InterfaceCasts, NoSourceCastsPastTheManagersOrTheSceneObjectsInterfaces)
{
    ASSERT_FALSE(CastsSourceDir().isEmpty());
    for (const S_TCastRule& rule : CastRules()) {
        ASSERT_TRUE(rule.pattern.isValid()) << rule.what;
        const QStringList found = CastMatches(rule.pattern, rule.files);
        EXPECT_TRUE(found.isEmpty()) << "casts past " << rule.what << ":\n" << found.join(QLatin1Char('\n')).toStdString();
    }
}

// The scan itself: each pattern finds the casts it stands for, as they were written, and
// leaves the plain reads and the other casts.
TEST(InterfaceCasts, ThePatternsFindTheCastsTheyStandFor)
{
    struct S_TCase
    {
        CastRuleIndex rule;
        const char* text;
        bool found;
    };
    const S_TCase cases[] = {
        {kServers, "auto* s = dynamic_cast<C_TProcotolServerManager*>(I_TServersManager::Get());", true},
        {kServers, "I_TServersManager* s = I_TServersManager::Get();", false},
        {kManagers, "return main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;", true},
        {kManagers, "auto* r = static_cast<C_TResourceManager*>(main->GetResourceManager());", true},
        {kManagers, "dynamic_cast<C_TResourceManager*>(main ? main->GetResourceManager() : nullptr)", true},
        {kManagers, "const auto* i = main ? dynamic_cast<const C_TItemManager*>(main->GetItemManager()) : nullptr;", true},
        {kManagers, "C_TItemManager* items = main ? main->GetItemManager() : nullptr;", false},
        {kManagerMembers, "auto* items = static_cast<C_TItemManager*>(m_itemManager);", true},
        {kSceneKinds, "C_TSceneObjectText* text = dynamic_cast<C_TSceneObjectText*>(m_sceneObject);", true},
        {kSceneKinds, "const auto* o = dynamic_cast<const C_TSceneObjectImage*>(object);", true},
        {kSceneKinds, "C_TResourceImage* image = dynamic_cast<C_TResourceImage*>(resource);", false},
    };
    for (const S_TCase& c : cases)
        EXPECT_EQ(CastRules()[c.rule].pattern.match(QString::fromLatin1(c.text)).hasMatch(), c.found) << c.text;
}
