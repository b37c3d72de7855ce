#pragma once
#include "tguirecordfields.h"

// CORE_CONTACT_LIST's text: a count, then an address and a pseudo per contact (an invitation
// has an empty pseudo), each field followed by the separator. The count also counts the
// blocked contacts, which the list leaves out, so the window takes only the pairs present.
class S_TGuiContactList : public S_TGuiRecord<S_TGuiContactList>
{
public:
    static constexpr bool kTerminated = true;

    template <class V>
    void Fields(V& v)
    {
        v.Int64("count", m_count);
        v.Rest("entries", m_entries);
    }

    // Appends one address and pseudo pair.
    void Add(const QString& address, const QString& pseudo) { m_entries << address << pseudo; }

    qint64 m_count = 0;
    QStringList m_entries;  // address, pseudo, address, pseudo, ...
};
