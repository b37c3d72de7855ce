#pragma once
#include <QString>
#include <QStringList>

// An ordered list of keys and values kept on disk as "key:=value\n" lines inside the
// C_TCrypto envelope.
class C_TConfFile
{
public:
    C_TConfFile() = default;
    ~C_TConfFile() = default;

    void SetPath(const QString& path) { m_path = path; }
    QString GetPath() const { return m_path; }

    bool Load();
    bool Save();
    bool Contains(const QString& key) const;
    // Adds the key with an empty value when absent.
    QString& Value(const QString& key);
    void Remove(const QString& key);
    QStringList GetKeys() const { return m_keys; }

private:
    QStringList m_values;
    QStringList m_keys;
    QString m_path;
};
