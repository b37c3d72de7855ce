#pragma once
#include "s_tmessage.h"
#include "tprotocolfields.h"

// The error line of a body refused for a counted list too long for its count.
void LogCountedListTooLong(const QString& tooMany, int size);

// Base of a message class T whose body is one field list, T::Fields (tprotocolfields.h):
// reading, writing, the size and the copy all walk that list, so the class states its fields
// once and the reader and the writer cannot disagree on their order. Base is S_TMessage, or
// a message class whose own list T's list starts with (T::Fields then calls Base::Fields
// first).
template <class T, class Base = S_TMessage>
class S_TFieldMessage : public Base
{
public:
    using Base::Base;

    // 20 + the wire size of every field.
    quint32 GetSize() const override
    {
        S_TFieldSizer sizer;
        VisitFields(Self(), sizer);
        return S_TMessage::kHeaderSize + sizer.Size();
    }

    int ChildFromByte(const QByteArray& buffer, int offset) override
    {
        S_TFieldReader reader(buffer, offset);
        static_cast<T*>(this)->Fields(reader);
        return reader.Result();
    }

    int ChildToByte(QByteArray& buffer) const override
    {
        S_TFieldWriter writer(buffer, int(S_TMessage::kHeaderSize));
        VisitFields(Self(), writer);
        return writer.Result();
    }

    // Every field of T's list, into a message of class T or of a class derived from it.
    void CopyTo(S_TMessage* other) const override
    {
        T* target = dynamic_cast<T*>(other);
        if (!target || target == this) return;
        S_TFieldTape tape;
        VisitFields(Self(), tape);
        S_TFieldCopier copier(tape);
        target->T::Fields(copier);
    }

protected:
    // ChildToByte for a list whose last counted list may be too long for its u16 count:
    // such a body is refused with an error line, tooMany followed by the list's length.
    template <class L>
    int ChildToByteCounted(QByteArray& buffer, const L& list, const QString& tooMany) const
    {
        const int written = S_TFieldMessage::ChildToByte(buffer);
        if (list.size() > kMaxShortField) LogCountedListTooLong(tooMany, list.size());
        return written;
    }

private:
    const T& Self() const { return static_cast<const T&>(*this); }
};
