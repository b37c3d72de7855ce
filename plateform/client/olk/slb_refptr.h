/*
 * Keeps a counted object alive by pairing one ref with one unref for a non-null pointer held.
 * Copies take a reference of their own, moves hand theirs over and leave the source null, and the
 * destructor gives it back. The count lives in the object, so a raw pointer can be wrapped again
 * at any time while the object is alive.
 */
#pragma once

namespace OLK {
// A counted reference to a kit object: takes the new reference before dropping the old one.
template <class T>
class ref_ptr
{
public:
    ref_ptr() = default;
    ref_ptr(T* object) : m_object(object)
    {
        if (m_object) m_object->ref();
    }
    ref_ptr(const ref_ptr& other) : ref_ptr(other.m_object) {}
    ref_ptr(ref_ptr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~ref_ptr()
    {
        if (m_object) m_object->unref();
    }
    ref_ptr& operator=(T* object)
    {
        if (object == m_object) return *this;
        if (object) object->ref();
        T* old = m_object;
        m_object = object;
        // Dropped last: this may destroy the old object, and code run by its destructor then finds
        // the new pointer already in place.
        if (old) old->unref();
        return *this;
    }
    ref_ptr& operator=(const ref_ptr& other) { return *this = other.m_object; }
    ref_ptr& operator=(ref_ptr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_object;
            m_object = other.m_object;
            other.m_object = nullptr;
            if (old) old->unref();
        }
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};
}  // namespace OLK
