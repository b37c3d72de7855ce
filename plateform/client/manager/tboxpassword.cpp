#include "tboxpassword.h"

#include <algorithm>

bool RecoverBoxPassword(const QByteArray& stored, const QByteArray& key, const TDeployment::S_TDeviceRun (&runs)[4],
                        QByteArray& password)
{
    password.clear();
    if (key.isEmpty()) return false;

    // 1. The runs, each cut to the text (a run past its end is empty), joined by their order.
    QByteArray pieces[4];
    for (const TDeployment::S_TDeviceRun& run : runs) {
        if (run.m_order < 0 || run.m_order > 3 || run.m_start < 0 || run.m_start >= stored.size()) continue;
        pieces[run.m_order] = run.m_length < 0 ? stored.mid(run.m_start) : stored.mid(run.m_start, run.m_length);
    }
    const QByteArray joined = pieces[0] + pieces[1] + pieces[2] + pieces[3];

    // 2.-4. B, the key doubled until it covers B, and its mirror.
    const QByteArray b = QByteArray::fromBase64(joined);
    QByteArray k2 = key;
    while (k2.size() < b.size()) k2 += k2;
    QByteArray r(k2);
    std::reverse(r.begin(), r.end());

    // 5. The even bytes of B against the mirror.
    QByteArray c;
    c.reserve(b.size() / 2 + 1);
    for (int i = 0; i < b.size(); i += 2) c.append(char(r.at(i) ^ b.at(i)));

    // 6.-7. The second Base64 and the key itself. P is never longer than B, which K2 covers.
    QByteArray p = QByteArray::fromBase64(c);
    for (int j = 0; j < p.size() && j < k2.size(); ++j) p[j] = char(p.at(j) ^ k2.at(j));
    password = p;
    return true;
}
