#pragma once
// Cases that run only inside a child process a test starts (a second client, a process
// with another environment). They are not GoogleTest cases of the program: the flag
// "--qellan-child=<name>" registers the one named and runs it alone, so a normal run
// lists, skips and disables nothing.
#include <QString>
#include <QStringList>

namespace TestSupport {
using T_ChildCase = void (*)();

struct S_TChildCaseRegistrar
{
    S_TChildCaseRegistrar(const char* name, T_ChildCase body);
};

// The arguments that start this program as the named child case.
QStringList ChildCaseArguments(const char* name);

// Called by the shared main before GoogleTest starts: when the arguments name a child
// case, registers it as the program's only case and returns true.
bool RegisterRequestedChildCase(int argc, char** argv);
}

// Defines a child case; ASSERT_* and EXPECT_* work in its body as in a test.
#define TCHILD_CASE(name)                                                                    \
    static void TChildCase_##name();                                                         \
    static const TestSupport::S_TChildCaseRegistrar s_tChildCaseRegistrar_##name(#name,     \
                                                                                 &TChildCase_##name); \
    static void TChildCase_##name()
