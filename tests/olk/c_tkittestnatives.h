#pragma once
// Test-only native classes and functions of the binding kit's tests: one class per instance
// policy with creation and deletion counters, a base-derived-grandchild chain, two bases
// at different offsets, siblings under a static and under a polymorphic base, a class
// without constructor, hybrids, and free functions under "Test::".
#include "slb.h"
#include "tluacallstack.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <set>
#include <stdexcept>

// Creation and deletion counts of one test class.
struct S_TCounts
{
    int created = 0;
    int deleted = 0;
    int Alive() const { return created - deleted; }
};

// A test class with counters and a value, under one instance policy. Its live objects
// are kept so tests can delete the ones that no owner deletes (made with OLK::New).
template <int Tag>
class C_TCounted
{
public:
    C_TCounted()
    {
        ++Counts().created;
        Live().insert(this);
    }
    C_TCounted(const C_TCounted& other) : m_value(other.m_value), m_name(other.m_name)
    {
        ++Counts().created;
        Live().insert(this);
    }
    ~C_TCounted()
    {
        ++Counts().deleted;
        Live().erase(this);
    }
    static std::set<C_TCounted*>& Live()
    {
        static std::set<C_TCounted*> s_live;
        return s_live;
    }
    // Deletes every live object but the ones given (statics).
    static void DeleteAllBut(const std::set<C_TCounted*>& kept)
    {
        std::set<C_TCounted*> doomed;
        for (C_TCounted* object : Live())
            if (!kept.count(object)) doomed.insert(object);
        for (C_TCounted* object : doomed) OLK::Delete(object);
    }

    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    static S_TCounts& Counts()
    {
        static S_TCounts s_counts;
        return s_counts;
    }

    int m_value = 0;
    QString m_name;
};
using C_TDefault = C_TCounted<0>;
using C_TNoCopy = C_TCounted<1>;
using C_TNoDestroy = C_TCounted<2>;
OLK_TYPE_NAME(C_TDefault, "class C_TDefault")
OLK_TYPE_NAME(C_TNoCopy, "class C_TNoCopy")
OLK_TYPE_NAME(C_TNoDestroy, "class C_TNoDestroy")

class C_TBase
{
public:
    int BaseOnly() const { return 1; }
    int m_base = 10;
};
class C_TDerived : public C_TBase
{
public:
    int DerivedOnly() const { return 2; }
};
class C_TGrandchild : public C_TDerived
{
public:
    int GrandOnly() const { return 3; }
};
OLK_TYPE_NAME(C_TBase, "class C_TBase")
OLK_TYPE_NAME(C_TDerived, "class C_TDerived")
OLK_TYPE_NAME(C_TGrandchild, "class C_TGrandchild")

// Two bases with data, so the second starts at another offset than the object.
class C_TLeft
{
public:
    int GetLeft() const { return m_left; }
    int m_left = 11;
    double m_padding = 0;
};
class C_TRight
{
public:
    int GetRight() const { return m_right; }
    int m_right = 22;
};
class C_TTwoBases : public C_TLeft, public C_TRight
{
public:
    int Sum() const { return m_left + m_right; }
};
OLK_TYPE_NAME(C_TLeft, "class C_TLeft")
OLK_TYPE_NAME(C_TRight, "class C_TRight")
OLK_TYPE_NAME(C_TTwoBases, "class C_TTwoBases")

// Siblings under a plain base (its way down cannot check) and under a polymorphic one.
class C_TSiblingA : public C_TLeft
{
public:
    int OnlyA() const { return m_a; }
    int m_a = 100;
};
class C_TSiblingB : public C_TLeft
{
public:
    int OnlyB() const { return m_b; }
    QString m_text = QStringLiteral("b");
    int m_b = 200;
};
class C_TShape
{
public:
    virtual ~C_TShape() = default;
    int Kind() const { return 0; }
};
class C_TCircle : public C_TShape
{
public:
    int Radius() const { return 5; }
};
class C_TSquare : public C_TShape
{
public:
    int Side() const { return m_side; }
    int m_side = 7;
};
OLK_TYPE_NAME(C_TSiblingA, "class C_TSiblingA")
OLK_TYPE_NAME(C_TSiblingB, "class C_TSiblingB")
OLK_TYPE_NAME(C_TShape, "class C_TShape")
OLK_TYPE_NAME(C_TCircle, "class C_TCircle")
OLK_TYPE_NAME(C_TSquare, "class C_TSquare")

class C_TNoCtor
{
public:
    int GetValue() const { return 5; }
};
OLK_TYPE_NAME(C_TNoCtor, "class C_TNoCtor")

// A colour with QColor's own members, for the class dump's base line.
class C_TTestColor : public QColor
{
public:
    C_TTestColor(int red, int green, int blue, int alpha) : QColor(red, green, blue, alpha) {}
};
OLK_TYPE_NAME(C_TTestColor, "class C_TTestColor")

// Hybrids, each keeping the set of its live objects so tests can delete them.
template <int Tag>
class C_TTestHybridOf : public OLK::Hybrid<C_TTestHybridOf<Tag>>
{
public:
    C_TTestHybridOf()
    {
        ++Counts().created;
        Live().insert(this);
    }
    C_TTestHybridOf(const C_TTestHybridOf& other) : OLK::Hybrid<C_TTestHybridOf<Tag>>(other), m_value(other.m_value)
    {
        ++Counts().created;
        Live().insert(this);
    }
    ~C_TTestHybridOf() override
    {
        ++Counts().deleted;
        Live().erase(this);
    }

    int GetValue() const { return m_value; }
    void SetValue(int value) { m_value = value; }

    static S_TCounts& Counts()
    {
        static S_TCounts s_counts;
        return s_counts;
    }
    static std::set<C_TTestHybridOf*>& Live()
    {
        static std::set<C_TTestHybridOf*> s_live;
        return s_live;
    }
    // Deletes what no script owns (NoCopyNoDestroy objects that scripts made). Every test
    // hybrid is made with OLK::New, as the kit makes them.
    static void DeleteAll()
    {
        while (!Live().empty()) OLK::Delete(*Live().begin());
    }

    int m_value = 0;
};
using C_TTestHybrid = C_TTestHybridOf<0>;
using C_TDefaultHybrid = C_TTestHybridOf<1>;
using C_TNoCtorHybrid = C_TTestHybridOf<2>;
OLK_TYPE_NAME(C_TTestHybrid, "class C_TTestHybrid")
OLK_TYPE_NAME(C_TDefaultHybrid, "class C_TDefaultHybrid")
OLK_TYPE_NAME(C_TNoCtorHybrid, "class C_TNoCtorHybrid")

namespace KitTest {
inline C_TDefault& SharedDefault()
{
    static C_TDefault s_object;
    return s_object;
}
inline C_TNoCtor& SharedNoCtor()
{
    static C_TNoCtor s_object;
    return s_object;
}

inline int Add(int a, int b)
{
    return a + b;
}
inline int Negate(int a)
{
    return -a;
}
inline QString Text(QString text)
{
    return text;
}
inline int Width(const QRect& rect)
{
    return rect.width();
}
inline QString Three(QString a, QString b, const QRect& rect)
{
    return a + b + QString::number(rect.width());
}
inline quint64 Big()
{
    return (quint64(1) << 53) + 1;
}
inline QString Unsigned(quint64 value)
{
    return QString::number(value);
}
inline QString Integer(int value)
{
    return QString::number(value);
}
inline QString Number(double value)
{
    return QString::number(value, 'g', 17);
}
inline QString Boolean(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline C_TDefault* Null()
{
    return nullptr;
}
inline const C_TDefault* ConstDefault()
{
    return &SharedDefault();
}
inline C_TDefault* PointerDefault()
{
    return &SharedDefault();
}
inline C_TNoCtor* NoCtorObject()
{
    return &SharedNoCtor();
}
inline bool IsNull(C_TDefault* object)
{
    return object == nullptr;
}
inline int ValueOf(const C_TDefault& object)
{
    return object.GetValue();
}
inline C_TDefault Copied(C_TDefault object)
{
    object.SetValue(object.GetValue() + 1);
    return object;
}
inline int Throw()
{
    throw std::runtime_error("native failure");
}

// [] -> [LuaCallStackText of the caller's state]
inline int Probe(lua_State* L)
{
    const QByteArray text = LuaCallStackText(L).toUtf8();
    lua_pushlstring(L, text.constData(), size_t(text.size()));
    return 1;
}

template <class T>
void RegisterHybridMembers(OLK::Class<T, OLK::Instance::NoCopyNoDestroy>& c)
{
    c.set("GetValue", &T::GetValue).set("SetValue", &T::SetValue).hybrid();
}
}  // namespace KitTest

// Registers the test classes and functions in the Manager and probe() in L; safe to run
// again for every new state, as the hub is.
inline void RegisterKitTestNatives(lua_State* L)
{
    using namespace KitTest;
    lua_register(L, "probe", Probe);

    OLK::Class<C_TDefault>("TDefault")
        .constructor()
        .set("GetValue", &C_TDefault::GetValue)
        .set("SetValue", &C_TDefault::SetValue)
        .set("GetName", &C_TDefault::GetName)
        .set("SetName", &C_TDefault::SetName);
    OLK::Class<C_TNoCopy, OLK::Instance::NoCopy>("TNoCopy")
        .constructor()
        .set("GetValue", &C_TNoCopy::GetValue)
        .set("SetValue", &C_TNoCopy::SetValue);
    OLK::Class<C_TNoDestroy, OLK::Instance::NoCopyNoDestroy>("TNoDestroy")
        .constructor()
        .set("GetValue", &C_TNoDestroy::GetValue)
        .set("SetValue", &C_TNoDestroy::SetValue);

    OLK::Class<C_TBase>("TBase").constructor().set("BaseOnly", &C_TBase::BaseOnly);
    OLK::Class<C_TDerived>("TDerived").constructor().inherits<C_TBase>().set("DerivedOnly", &C_TDerived::DerivedOnly);
    OLK::Class<C_TGrandchild>("TGrandchild").constructor().inherits<C_TDerived>().set("GrandOnly", &C_TGrandchild::GrandOnly);

    OLK::Class<C_TLeft>("TLeft").constructor().set("GetLeft", &C_TLeft::GetLeft);
    OLK::Class<C_TRight>("TRight").constructor().set("GetRight", &C_TRight::GetRight);
    OLK::Class<C_TTwoBases>("TwoBases")
        .constructor()
        .set("GetLeft", &C_TLeft::GetLeft)
        .set("GetRight", &C_TRight::GetRight)
        .set("Sum", &C_TTwoBases::Sum);
    OLK::Class<C_TSiblingA>("TSiblingA").constructor().inherits<C_TLeft>().set("OnlyA", &C_TSiblingA::OnlyA);
    OLK::Class<C_TSiblingB>("TSiblingB").constructor().inherits<C_TLeft>().set("OnlyB", &C_TSiblingB::OnlyB);
    OLK::Class<C_TShape>("TShape").set("Kind", &C_TShape::Kind);
    OLK::Class<C_TCircle>("TCircle").constructor().inherits<C_TShape>().set("Radius", &C_TCircle::Radius);
    OLK::Class<C_TSquare>("TSquare").constructor().inherits<C_TShape>().set("Side", &C_TSquare::Side);

    OLK::Class<C_TNoCtor, OLK::Instance::NoCopy>("NoCtor").set("GetValue", &C_TNoCtor::GetValue);
    OLK::Class<C_TTestColor>("TestColor")
        .constructor<int, int, int, int>()
        .set("SetRed", &QColor::setRed)
        .set("GetRed", &QColor::red);
    // The hub describes QRect as "Rect"; without the hub the tests describe it themselves.
    OLK::Manager* manager = OLK::Manager::getInstance();
    if (!manager->getClass(OLK::TypeID::of<QRect>()))
        OLK::Class<QRect>("TestRect").constructor().set("GetWidth", &QRect::width).set("SetWidth", &QRect::setWidth);

    {
        OLK::Class<C_TTestHybrid, OLK::Instance::NoCopyNoDestroy> c("THybrid");
        c.constructor();
        RegisterHybridMembers(c);
    }
    OLK::Class<C_TDefaultHybrid>("TDefaultHybrid")
        .constructor()
        .set("GetValue", &C_TDefaultHybrid::GetValue)
        .set("SetValue", &C_TDefaultHybrid::SetValue)
        .hybrid();
    {
        OLK::Class<C_TNoCtorHybrid, OLK::Instance::NoCopyNoDestroy> c("NoCtorHybrid");
        RegisterHybridMembers(c);
    }

    OLK::setFunction("Test::Add", &Add);
    OLK::setFunction("Test::Negate", &Negate);
    OLK::setFunction("Test::Text", &Text);
    OLK::setFunction("Test::Width", &Width);
    OLK::setFunction("Test::Three", &Three);
    OLK::setFunction("Test::Big", &Big);
    OLK::setFunction("Test::Unsigned", &Unsigned);
    OLK::setFunction("Test::Integer", &Integer);
    OLK::setFunction("Test::Number", &Number);
    OLK::setFunction("Test::Boolean", &Boolean);
    OLK::setFunction("Test::Null", &Null);
    OLK::setFunction("Test::ConstDefault", &ConstDefault);
    OLK::setFunction("Test::PointerDefault", &PointerDefault);
    OLK::setFunction("Test::NoCtorObject", &NoCtorObject);
    OLK::setFunction("Test::IsNull", &IsNull);
    OLK::setFunction("Test::ValueOf", &ValueOf);
    OLK::setFunction("Test::Copied", &Copied);
    OLK::setFunction("Test::Throw", &Throw);
    OLK::setFunction("Test::Probe", &Probe);
}
