#pragma once
#include "c_tresourcestream.h"

#include <QList>
#include <QRect>

// An image stream (kind 7, TImageStream): a shared screen or module picture, with the list
// of changed rectangles (frame pixels) waiting for the sprite. Producers append and the GUI
// thread takes, both under the stream's lock; beyond 64 waiting rectangles they are replaced
// by their bounding rectangle.
class C_TResourceImageStream : public C_TResourceStream
{
public:
    static constexpr int kMaxParts = 64;

    explicit C_TResourceImageStream(C_TResourceManager* manager);
    ~C_TResourceImageStream() override = default;

    // Any thread.
    void AddParts(const QList<QRect>& parts);
    // The waiting rectangles; the list is empty afterwards.
    QList<QRect> TakeParts();

private:
    QList<QRect> m_parts TGUARDED_BY(m_lock);
};
