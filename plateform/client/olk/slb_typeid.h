#pragma once
#include <QtGlobal>

#include <atomic>
#include <string>

class QByteArray;
class QColor;
class QPoint;
class QPointF;
class QRect;
class QRectF;
class QSize;
class QSizeF;
class QString;
class QStringList;
template <typename T>
class QList;

namespace OLK {
// The identity of a bound type: its name string and a 31-bit hash of it. The kit compares
// types, and orders every map keyed by type, by the hash alone.
struct TypeID
{
    int hash;
    const char* name;

    // h = ((h * 16777619) mod 2^32, bit 31 cleared) xor byte, for every byte of the name.
    static int hashOf(const char* name);
    // For names made at run time (tests); bound types use of<T>().
    static TypeID fromName(const char* name) { return {hashOf(name), name}; }
    template <class T>
    static TypeID of();

    bool operator==(const TypeID& other) const { return hash == other.hash; }
    bool operator!=(const TypeID& other) const { return hash != other.hash; }
};

struct TypeIDLess
{
    bool operator()(const TypeID& a, const TypeID& b) const { return a.hash < b.hash; }
};

// The placeholder of a type not known yet.
inline constexpr TypeID kInvalidTypeID{0, "Invalid"};

// The spelling of type T inside "OLK::TypeID<...>::Name". Every bound class declares it once
// beside its definition with OLK_TYPE_NAME; a type without one does not compile.
template <class T>
struct TypeName;

template <class T>
struct TypeName<const T>
{
    static std::string text() { return TypeName<T>::text() + " const"; }
};
template <class T>
struct TypeName<T*>
{
    static std::string text() { return TypeName<T>::text() + " *"; }
};
template <class T>
struct TypeName<T&>
{
    static std::string text() { return TypeName<T>::text() + " &"; }
};
// A bound method's result that reaches the script as a copy the script owns and only const
// operations accept: a list element read without handing out the list's own storage. The
// script sees it as T.
template <class T>
struct ReadOnlyCopy
{
    T m_value;
};
template <class T>
struct TypeName<ReadOnlyCopy<T>>
{
    static std::string text() { return TypeName<T>::text(); }
};
template <class T>
struct TypeName<QList<T>>
{
    static std::string text()
    {
        const std::string inner = TypeName<T>::text();
        return "class QList<" + inner + (inner.back() == '>' ? " >" : ">");
    }
};

namespace Private {
// One name string per type, made on first use; a nested ">" is followed by a blank.
template <class T>
const char* TypeNameString()
{
    static const std::string s_name = [] {
        const std::string text = TypeName<T>::text();
        return "OLK::TypeID<" + text + (text.back() == '>' ? " >" : ">") + "::Name";
    }();
    return s_name.c_str();
}
}  // namespace Private

template <class T>
TypeID TypeID::of()
{
    // 0 means not computed yet; whoever computes it first stores the same value.
    static std::atomic<int> s_hash{0};
    const char* name = Private::TypeNameString<T>();
    int hash = s_hash.load(std::memory_order_relaxed);
    if (hash == 0) {
        hash = hashOf(name);
        s_hash.store(hash, std::memory_order_relaxed);
    }
    return {hash, name};
}
}  // namespace OLK

// Declares the kit's spelling of a type, at global scope: OLK_TYPE_NAME(C_OLKUser, "class C_OLKUser").
#define OLK_TYPE_NAME(Type, Text)                      \
    template <>                                        \
    struct OLK::TypeName<Type>                         \
    {                                                  \
        static std::string text() { return Text; }     \
    };

OLK_TYPE_NAME(bool, "bool")
OLK_TYPE_NAME(void, "void")
OLK_TYPE_NAME(char, "char")
OLK_TYPE_NAME(signed char, "signed char")
OLK_TYPE_NAME(unsigned char, "unsigned char")
OLK_TYPE_NAME(short, "short")
OLK_TYPE_NAME(unsigned short, "unsigned short")
OLK_TYPE_NAME(int, "int")
OLK_TYPE_NAME(unsigned int, "unsigned int")
OLK_TYPE_NAME(float, "float")
OLK_TYPE_NAME(double, "double")
OLK_TYPE_NAME(qint64, "__int64")
OLK_TYPE_NAME(quint64, "unsigned __int64")

OLK_TYPE_NAME(QString, "class QString")
OLK_TYPE_NAME(QByteArray, "class QByteArray")
OLK_TYPE_NAME(QStringList, "class QStringList")
OLK_TYPE_NAME(QPoint, "class QPoint")
OLK_TYPE_NAME(QPointF, "class QPointF")
OLK_TYPE_NAME(QRect, "class QRect")
OLK_TYPE_NAME(QRectF, "class QRectF")
OLK_TYPE_NAME(QSize, "class QSize")
OLK_TYPE_NAME(QSizeF, "class QSizeF")
OLK_TYPE_NAME(QColor, "class QColor")
