#pragma once
#include <QString>
#include <QStringList>

// An ordered list of keys and values kept on disk as "key:=value\n" lines inside the
// C_TCrypto envelope. No lock: one thread uses a file object at a time.
class C_TConfFile
{
public:
    C_TConfFile() = default;
    ~C_TConfFile() = default;

    void SetPath(const QString& path) { m_path = path; }
    QString GetPath() const { return m_path; }

    // Merges the file's entries into the present ones. False only when the file cannot
    // be read; an envelope that does not open adds nothing, and the file is kept beside
    // it as path + ".bad" before a later Save can write over it.
    bool Load();
    // Writes every entry; the file is owner-only (it holds passwords).
    bool Save();
    bool Contains(const QString& key) const;
    // Adds the key with an empty value when absent.
    QString& Value(const QString& key);
    void Remove(const QString& key);
    QStringList GetKeys() const { return m_keys; }

private:
    void ParseLine(const QString& line);
    void KeepDamaged(const QByteArray& stored);

    QStringList m_values;
    QStringList m_keys;
    QString m_path;
};
