// The file picker the tests start in place of the real one: built as "NoluOpenFile" beside the
// test programs, where the drop object looks for it. It shows nothing. It appends what it
// found in the shared settings store ("last_path", "title_translation") as one JSON line to
// the file that QELLAN_FAKE_PICKER_RECORD names, answers QELLAN_FAKE_PICKER_SELECTED (empty
// when unset) as "selected_file", and exits 0.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QSettings store(QStringLiteral("Qellan"), QStringLiteral("NoluOpenFile"));
    const QString record = qEnvironmentVariable("QELLAN_FAKE_PICKER_RECORD");
    if (!record.isEmpty()) {
        QFile file(record);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return 1;
        QJsonObject seen;
        seen.insert(QStringLiteral("last_path"), store.value(QStringLiteral("last_path")).toString());
        seen.insert(QStringLiteral("title_translation"), store.value(QStringLiteral("title_translation")).toString());
        file.write(QJsonDocument(seen).toJson(QJsonDocument::Compact) + '\n');
    }
    store.setValue(QStringLiteral("selected_file"), qEnvironmentVariable("QELLAN_FAKE_PICKER_SELECTED"));
    store.sync();
    return store.status() == QSettings::NoError ? 0 : 1;
}
