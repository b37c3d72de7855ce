/*
 * Reads and writes registry-style values through QSettings, with one settings file per hive. Each
 * read or write opens its own QSettings with OpenHive, enters the group GroupOf makes from the key
 * path and drops the object on return, so nothing is kept here between calls. OpenHive and
 * HiveFile call each other, but for opposite hives, so the recursion ends after one step.
 */
#include "c_tregistry.h"

#include "c_tpathmanager.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QSettings>

#include <memory>

namespace {
std::unique_ptr<QSettings> OpenHive(C_TRegistry::E_Hive hive)
{
    if (hive == C_TRegistry::kCurrentUser)
        return std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Qellan"), QStringLiteral("registry"));
    const QString file = C_TRegistry::HiveFile(hive);
    if (file.isEmpty()) return nullptr;
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
}  // namespace

QString C_TRegistry::GroupOf(const QString& keyPath)
{
    QString group = keyPath;
    // QSettings separates nested groups with "/", so "SOFTWARE\Qellan\box.exe" becomes
    // "SOFTWARE/Qellan/box".
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (group.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) group.chop(4);
    while (group.endsWith(QLatin1Char('/'))) group.chop(1);
    return group;
}

QString C_TRegistry::HiveFile(E_Hive hive)
{
    if (hive == kCurrentUser) return OpenHive(hive)->fileName();
    // The path manager's machine-wide folder when it exists, else the same rule without it.
    const C_TPathManager* paths = C_TPathManager::GetInstance();
    QString common = paths ? paths->GetCommonFolder() : QString();
    if (common.isEmpty()) {
        const QString location = GetCommonDataLocation();
        if (location.isEmpty()) return QString();
        // No separator is added between the parts, so the location must already end with "/".
        common = location + QStringLiteral("Qellan/");
    }
    return common + QStringLiteral("registry.conf");
}

bool C_TRegistry::KeyExists(E_Hive hive, const QString& keyPath)
{
    std::unique_ptr<QSettings> settings = OpenHive(hive);
    if (!settings) return false;
    settings->beginGroup(GroupOf(keyPath));
    // childKeys lists direct values only: a key that holds nothing but subkeys counts as missing.
    return !settings->childKeys().isEmpty();
}

QByteArray C_TRegistry::ReadText(E_Hive hive, const QString& keyPath, const QString& name, bool* present)
{
    if (present) *present = false;
    std::unique_ptr<QSettings> settings = OpenHive(hive);
    if (!settings) return QByteArray();
    settings->beginGroup(GroupOf(keyPath));
    if (!settings->childKeys().contains(name)) return QByteArray();
    const QVariant value = settings->value(name);
    const int type = value.userType();
    // Lists and nested maps have no single text; numbers read as their decimal text.
    if (!value.isValid() || type == QMetaType::QStringList || type == QMetaType::QVariantList ||
        type == QMetaType::QVariantMap || !value.canConvert<QString>()) {
        TLOG_WARNING(QStringLiteral("C_TRegistry::ReadText() > ") + GroupOf(keyPath) + QLatin1Char('/') + name +
                     QStringLiteral(" is not a text"));
        return QByteArray();
    }
    // Stored bytes are taken as they are, without a detour through QString; a stored number 17
    // gives "17".
    QByteArray bytes = type == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // Set only on this path, so a caller can tell an empty text that is stored from a missing
    // value.
    if (present) *present = true;
    return bytes;
}

bool C_TRegistry::WriteValues(E_Hive hive, const QString& keyPath, const QList<QPair<QString, QVariant>>& values)
{
    std::unique_ptr<QSettings> settings = OpenHive(hive);
    if (!settings) return false;
    if (hive == kLocalMachine) {
        // QSettings makes the file's folder itself; an unusable one shows in the status below.
        CreatePath(GetFileDirectory(settings->fileName()));
    }
    settings->beginGroup(GroupOf(keyPath));
    for (const auto& value : values) settings->setValue(value.first, value.second);
    settings->endGroup();
    // setValue changes only the copy in memory; sync writes the file and brings any access error
    // into status(), so the check must come after it.
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        TLOG_WARNING(QStringLiteral("C_TRegistry::WriteValues() > cannot write ") + settings->fileName());
        return false;
    }
    return true;
}
