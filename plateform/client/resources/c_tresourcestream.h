#pragma once
#include "c_tmutexlocker.h"
#include "c_tresource.h"

#include <QImage>
#include <QPixmap>
#include <QtGlobal>

class C_TTexture;

// A picture that producer threads keep replacing (video and image streams). The producer
// drops each picture into one of two buffers under the stream's lock; the GUI thread takes
// the latest into the stream's texture when it draws. Pictures cross threads as QImage; the
// pixmap is made on the GUI thread.
//
// Threads: SetFrame on any thread; everything else on the GUI thread.
class C_TResourceStream : public C_TResource
{
public:
    static constexpr quint16 kUnset = 0xFFFF;

    // Location 4 (TLocal), live, not changed.
    C_TResourceStream(C_TResourceManager* manager, qint32 type);
    // The texture loses the stream's reference.
    ~C_TResourceStream() override;

    bool IsFile() const override { return false; }
    // The changed flag, cleared.
    bool TakeChanged() override;
    // The release-requested flag, kept.
    bool TakeRelease() override;
    void RequestData() override {}
    // Entry 1: owner, width, height, format (13 bytes).
    C_TSynchResource* ToSynchItem(quint64 user) const override;
    bool FromSynchItem(const C_TSynchResource* form) override;
    // Adds " owner:0x <owner> w=<w> h=<h> format: <format>".
    void Dump(QString& text) const override;

    // ---- own slots
    virtual quint64 GetOwner() const;
    virtual void SetOwner(quint64 owner);

    // The latest picture as the texture, null before the first (GUI thread).
    C_TTexture* GetTexture();
    // Hands a new picture over: the QImage form from any thread, the pixmap form on the GUI
    // thread.
    void SetFrame(const QImage& image);
    void SetFrame(const QPixmap& pixmap);
    // A deep copy of the current picture; null without a texture.
    QImage TakeSnapshot();
    void SetSize(int width, int height);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetFormat(quint8 format) { m_format = format; }
    quint8 GetFormat() const { return m_format; }

protected:
    C_TTexture* m_texture = nullptr;  // counted, one reference held here
    QImage m_bufferA TGUARDED_BY(m_lock);
    QImage m_bufferB TGUARDED_BY(m_lock);
    quint64 m_owner = 0;
    quint8 m_format = 0;
    quint16 m_width = kUnset;
    quint16 m_height = kUnset;
    quint8 m_writeSide TGUARDED_BY(m_lock) = 0;
    // Also guards the texture's picture.
    C_TMutex m_lock;
};
