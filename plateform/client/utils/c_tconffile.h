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

    // What the last Load found.
    struct S_TLoadInfo
    {
        bool read = false;    // the file was opened and read
        bool opened = false;  // its envelope opened
        int textBytes = 0;    // bytes of plain text, the envelope's trailing byte not counted
        int entries = 0;      // lines that gave an entry
        bool torn = false;    // opened, but with a line that is not "key:=value\n"
    };

    // Merges the file's entries into the present ones. False only when the file cannot
    // be read; an envelope that does not open adds nothing, and (unless turned off) the
    // file is kept beside it as path + ".bad" before a later Save can write over it. A
    // torn file gives its well-formed lines only, and when it gives any it is (unless
    // turned off) copied to path + ".bad", with one WARNING.
    bool Load();
    const S_TLoadInfo& GetLastLoadInfo() const { return m_lastLoad; }
    // For an owner that moves a file that gives nothing aside itself.
    void SetKeepDamaged(bool keep) { m_keepDamaged = keep; }
    // For a look at a file that another load reports on.
    void SetKeepTorn(bool keep) { m_keepTorn = keep; }
    // Writes every entry. Owner-only by default (the file holds passwords); a file that
    // every user of the machine shares turns it off and keeps the mode it has.
    bool Save();
    void SetOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }
    bool Contains(const QString& key) const;
    // Adds the key with an empty value when absent.
    QString& Value(const QString& key);
    void Remove(const QString& key);
    QStringList GetKeys() const { return m_keys; }

private:
    // True when the line gave an entry.
    bool ParseLine(const QByteArray& bytes);
    // Characters a line cannot hold: controls but the tab and the carriage return.
    static bool IsUnstorable(QChar c);
    // The value at that index as it can be written, a WARNING when something had to go.
    QString Storable(int index) const;
    void KeepDamaged(const QByteArray& stored);
    void KeepTorn(const QByteArray& stored);
    static bool KeepCopy(const QByteArray& stored, const QString& badPath);

    QStringList m_values;
    QStringList m_keys;
    QString m_path;
    bool m_keepDamaged = true;
    bool m_keepTorn = true;
    bool m_ownerOnly = true;
    S_TLoadInfo m_lastLoad;
};
