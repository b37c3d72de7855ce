/*
 * Pairs a download's attempt number with its progress, and Fields passes both to a visitor,
 * attempt first.
 */
#pragma once
#include "tguirecordfields.h"

// CORE_DOWNLOAD_PROGRESS's text: the attempt and the part received.
class S_TGuiDownloadProgress : public S_TGuiRecord<S_TGuiDownloadProgress>
{
public:
    static constexpr bool kTerminated = false;

    // The defaults also allow a record without values, at attempt 0.
    explicit S_TGuiDownloadProgress(qint64 attempt = 0, double ratio = 0) : m_attempt(attempt), m_ratio(ratio) {}

    template <class V>
    void Fields(V& v)
    {
        v.Int("attempt", m_attempt);
        v.Ratio("ratio", m_ratio);
    }

    qint64 m_attempt = 0;
    double m_ratio = 0;  // 0 to 1
};
