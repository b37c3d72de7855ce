#include "c_tsingleton.h"

#include <gtest/gtest.h>

namespace {
// Private construction and destruction, as the process-wide managers have them; the
// destructor notes what the instance pointer was while it ran.
class C_TProbe
{
public:
    static int s_constructed;
    static int s_destroyed;
    static const C_TProbe* s_seenWhileDestroyed;

private:
    friend class C_TSingleton<C_TProbe>;
    C_TProbe() { ++s_constructed; }
    ~C_TProbe()
    {
        ++s_destroyed;
        s_seenWhileDestroyed = C_TSingleton<C_TProbe>::Get();
    }
};
int C_TProbe::s_constructed = 0;
int C_TProbe::s_destroyed = 0;
const C_TProbe* C_TProbe::s_seenWhileDestroyed = nullptr;

// An instance that another owner deletes, forgetting itself as the software renderer does.
class C_TOwnedElsewhere
{
public:
    ~C_TOwnedElsewhere() { C_TSingleton<C_TOwnedElsewhere>::Forget(this); }
};
}

TEST(Singleton, CreateMakesOneInstanceAndDestroyClearsItBeforeTheDeletion)
{
    EXPECT_EQ(C_TSingleton<C_TProbe>::Get(), nullptr);
    C_TProbe* first = C_TSingleton<C_TProbe>::Create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(C_TSingleton<C_TProbe>::Create(), first);
    EXPECT_EQ(C_TSingleton<C_TProbe>::Get(), first);
    EXPECT_EQ(C_TProbe::s_constructed, 1);

    C_TProbe::s_seenWhileDestroyed = first;
    C_TSingleton<C_TProbe>::Destroy();
    EXPECT_EQ(C_TProbe::s_destroyed, 1);
    EXPECT_EQ(C_TProbe::s_seenWhileDestroyed, nullptr);
    EXPECT_EQ(C_TSingleton<C_TProbe>::Get(), nullptr);

    C_TSingleton<C_TProbe>::Destroy();  // nothing left: no second deletion
    EXPECT_EQ(C_TProbe::s_destroyed, 1);

    // A new instance after the deletion.
    EXPECT_NE(C_TSingleton<C_TProbe>::Create(), nullptr);
    EXPECT_EQ(C_TProbe::s_constructed, 2);
    C_TSingleton<C_TProbe>::Destroy();
    EXPECT_EQ(C_TProbe::s_destroyed, 2);
}

TEST(Singleton, AnInstanceDeletedByAnotherOwnerIsForgotten)
{
    C_TOwnedElsewhere* instance = C_TSingleton<C_TOwnedElsewhere>::Create();
    {
        C_TOwnedElsewhere other;  // not the instance: its destruction changes nothing
    }
    EXPECT_EQ(C_TSingleton<C_TOwnedElsewhere>::Get(), instance);
    delete instance;
    EXPECT_EQ(C_TSingleton<C_TOwnedElsewhere>::Get(), nullptr);
    C_TSingleton<C_TOwnedElsewhere>::Destroy();  // nothing to delete twice
}
