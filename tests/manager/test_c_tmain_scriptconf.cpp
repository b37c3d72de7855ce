// What scripts are refused of the client configuration: turning on the options the back end
// grants at sign-in, under every key start-up reads as them, and reading stored passwords.
#include "c_tmain.h"
#include "tconfoptions.h"

#include <gtest/gtest.h>

TEST(ScriptConfRefusals, WritesThatTurnOnADeveloperOptionAreRefused)
{
    struct S_Case
    {
        const char* key;
        const char* value;
        bool refused;
    } const cases[] = {
        {"#18#", "1", true},          {"#18#", "2", true},           {"#018#", "1", true},
        {"#20#", "1", true},          {"#34#", "1", true},
        {"#18#", "0", false},         {"#18#", "", false},           {"#18#", "-1", false},
        {"#18#", "abc", false},       {"#18#", "4294967296", false},  // all read as 0
        {"#19#", "1", false},         {"#5#", "1", false},           {"#35#", "1", false},
        {"18", "1", false},           {"#18", "1", false},           {"#1 8#", "1", false},
        {"Pswd", "x", false},         {"CUSTOM_DEV_PATH", "/tmp/", false},
    };
    for (const S_Case& c : cases)
        EXPECT_EQ(IsScriptConfRefused(E_TScriptConfUse::kWrite, QLatin1String(c.key), QLatin1String(c.value)),
                  c.refused)
            << c.key << " = " << c.value;
    // The numbers behind the keys are the option list's.
    for (int n : {TConfOption::DEV_MODE, TConfOption::THEME_CUSTOM, TConfOption::PACKAGE_CUSTOM})
        EXPECT_TRUE(IsScriptConfRefused(E_TScriptConfUse::kWrite, MakeConfKey(n), QStringLiteral("1"))) << n;
}

TEST(ScriptConfRefusals, StoredPasswordsAreNeverRead)
{
    for (const char* key : {"Pswd", "PswdTmp", "ProxyPswd", "RoomPswd", "CrashReportPWD", "PackageFtpPWD",
                            "ask_proxy_credentials_pwd", "proxy.test:8080_ask_proxy_credentials_pwd"})
        EXPECT_TRUE(IsScriptConfRefused(E_TScriptConfUse::kRead, QLatin1String(key))) << key;
    for (const char* key : {"Login", "pswd", "Pswd2", "ask_proxy_credentials_login", "#18#", "Language", ""})
        EXPECT_FALSE(IsScriptConfRefused(E_TScriptConfUse::kRead, QLatin1String(key))) << key;
}
