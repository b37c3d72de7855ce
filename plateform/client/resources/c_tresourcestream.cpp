#include "c_tresourcestream.h"

#include "c_tresourcemanager.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"
#include "tguithread.h"

#include <QMutexLocker>
#include <QtEndian>

C_TResourceStream::C_TResourceStream(C_TResourceManager* manager, qint32 type) : C_TResource(manager)
{
    m_type = type;
    m_location = TLocal;
    m_live = true;
    m_changed = false;
}

C_TResourceStream::~C_TResourceStream()
{
    if (!m_texture) return;
    if (m_manager)
        m_manager->ReleaseTexture(m_texture, nullptr);
    else if (m_texture->Release() <= 0)
        delete m_texture;
}

bool C_TResourceStream::TakeChanged()
{
    return m_changed.exchange(false);
}

bool C_TResourceStream::TakeRelease()
{
    return m_releaseRequested;
}

C_TSynchResource* C_TResourceStream::ToSynchItem(quint64 user) const
{
    C_TSynchResource* item = C_TResource::ToSynchItem(user);
    QByteArray entry(13, '\0');
    qToLittleEndian<quint64>(m_owner, entry.data());
    qToLittleEndian<quint16>(m_width, entry.data() + 8);
    qToLittleEndian<quint16>(m_height, entry.data() + 10);
    entry[12] = char(m_format);
    item->SetEntry(C_TSynchResource::kEntryFields, entry);
    return item;
}

bool C_TResourceStream::FromSynchItem(const C_TSynchResource* form)
{
    if (!form) return false;
    C_TSynchResource::S_TReader reader(form->GetData(C_TSynchResource::kEntryFields));
    if (!reader.Has(13)) return false;
    m_owner = reader.Scalar<quint64>();
    m_width = reader.Scalar<quint16>();
    m_height = reader.Scalar<quint16>();
    m_format = reader.Scalar<quint8>();
    return true;
}

void C_TResourceStream::Dump(QString& text) const
{
    C_TResource::Dump(text);
    text += QStringLiteral(" owner:0x ") + QString::number(m_owner, 16) + QStringLiteral(" w=") + QString::number(m_width)
            + QStringLiteral(" h=") + QString::number(m_height) + QStringLiteral(" format: ") + QString::number(m_format);
}

quint64 C_TResourceStream::GetOwner() const
{
    return m_owner;
}

void C_TResourceStream::SetOwner(quint64 owner)
{
    m_owner = owner;
}

C_TTexture* C_TResourceStream::GetTexture()
{
    TASSERT_GUI_THREAD();
    QImage latest;
    {
        C_TMutexLocker lock(&m_lock);
        // The buffer last written is the one opposite the write side.
        QImage& written = m_writeSide == 1 ? m_bufferA : m_bufferB;
        if (written.isNull()) return m_texture;
        latest.swap(written);
    }
    // The pixmap is made outside the lock: a producer never waits for the conversion.
    QPixmap picture = QPixmap::fromImage(std::move(latest));
    {
        C_TMutexLocker lock(&m_lock);
        if (!m_texture) {
            m_texture = new C_TTexture(true);
            m_texture->AddRef();
        }
        m_texture->swap(picture);
    }
    // The previous picture is freed here, after the lock.
    return m_texture;
}

void C_TResourceStream::SetFrame(const QImage& image)
{
    QImage replaced = image;
    {
        C_TMutexLocker lock(&m_lock);
        (m_writeSide == 0 ? m_bufferA : m_bufferB).swap(replaced);
        m_writeSide = m_writeSide == 0 ? 1 : 0;
        // After the picture is stored: the GUI thread that takes the flag finds this picture.
        m_changed.store(true);
    }
    // An older picture nobody took is freed here, after the lock.
}

void C_TResourceStream::SetFrame(const QPixmap& pixmap)
{
    TASSERT_GUI_THREAD();
    SetFrame(pixmap.toImage());
}

QImage C_TResourceStream::TakeSnapshot()
{
    C_TMutexLocker lock(&m_lock);
    if (!m_texture) return QImage();
    QImage copy = m_texture->toImage();
    // toImage may share the pixmap's own buffer: detach so the copy stays as it is.
    copy.detach();
    return copy;
}

void C_TResourceStream::SetSize(int width, int height)
{
    m_width = quint16(width);
    m_height = quint16(height);
}
