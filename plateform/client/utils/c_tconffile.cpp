// Interim version: entries in memory only; the file format follows.
#include "c_tconffile.h"

bool C_TConfFile::Load() { return false; }
bool C_TConfFile::Save() { return false; }

bool C_TConfFile::Contains(const QString& key) const
{
    return m_keys.contains(key);
}

QString& C_TConfFile::Value(const QString& key)
{
    int index = m_keys.indexOf(key);
    if (index < 0) {
        m_keys.append(key);
        m_values.append(QString());
        index = m_keys.size() - 1;
    }
    return m_values[index];
}

void C_TConfFile::Remove(const QString& key)
{
    const int index = m_keys.indexOf(key);
    if (index < 0) return;
    m_keys.removeAt(index);
    m_values.removeAt(index);
}
