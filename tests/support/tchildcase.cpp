/*
 * Registrars fill a map from name to function during static initialization; main later takes the
 * name from the child flag and registers that one body with GoogleTest, before the filter argument
 * that selects it is parsed.
 */
#include "tchildcase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {
const char kFlag[] = "--qellan-child=";

std::map<std::string, TestSupport::T_ChildCase>& Registry()
{
    // Built on first use, so a registrar in another source file can run before this file's own
    // globals are initialized.
    static std::map<std::string, TestSupport::T_ChildCase> cases;
    return cases;
}

class C_TChildCaseTest : public ::testing::Test
{
public:
    explicit C_TChildCaseTest(TestSupport::T_ChildCase body) : m_body(body) {}
    void TestBody() override { m_body(); }

private:
    TestSupport::T_ChildCase m_body;
};
}

TestSupport::S_TChildCaseRegistrar::S_TChildCaseRegistrar(const char* name, T_ChildCase body)
{
    Registry()[name] = body;
}

QStringList TestSupport::ChildCaseArguments(const char* name)
{
    return {QString::fromLatin1(kFlag) + QString::fromLatin1(name), QStringLiteral("--gtest_filter=ChildCase.") + QString::fromLatin1(name)};
}

bool TestSupport::RegisterRequestedChildCase(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        // sizeof counts the terminating null, so 15 characters are compared and
        // "--qellan-child=foo" leaves "foo".
        if (std::strncmp(argv[i], kFlag, sizeof(kFlag) - 1) != 0) continue;
        const std::string name = argv[i] + sizeof(kFlag) - 1;
        const auto found = Registry().find(name);
        // An unknown name ends the search; later flags are not tried.
        if (found == Registry().end()) return false;
        const T_ChildCase body = found->second;
        ::testing::RegisterTest("ChildCase", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [body]() -> ::testing::Test* { return new C_TChildCaseTest(body); });
        return true;
    }
    return false;
}
