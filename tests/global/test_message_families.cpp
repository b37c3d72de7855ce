// Every message family's case table (the contact, item, media, resource and session
// messages): each case round trips through its body codec and the frame, every code of the
// family has at least one case, and no truncated body is read past its end.
#include "tmessagefamilies.h"
#include "tprotocol_testing.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace FrameTesting;

namespace {
struct S_TMessageFamily
{
    const char* m_name;
    std::vector<Case> (*m_cases)();
    std::vector<quint16> m_codes;  // each has at least one case
};

void PrintTo(const S_TMessageFamily& family, std::ostream* os)
{
    *os << family.m_name;
}

const S_TMessageFamily kMessageFamilies[] = {
    {"Contact", &MessageFamilies::Contact, {10, 11, 12, 13, 14}},
    {"Item", &MessageFamilies::Item,
     {100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
      140, 141, 142, 143}},
    {"Media", &MessageFamilies::Media, {130, 131, 132, 133, 134, 135, 170, 171, 180, 182, 183}},
    {"Resource", &MessageFamilies::Resource, {154, 155, 156, 157, 160, 161, 162, 163, 164, 165}},
    {"Session", &MessageFamilies::Session,
     {0, 1, 2, 3, 38, 39, 40, 41, 42, 43, 44, 57, 59, 60, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 76, 77, 79, 80, 81, 82,
      88, 200, 201}},
};

class MessageFamily : public ::testing::TestWithParam<S_TMessageFamily>
{
};
}  // namespace

TEST_P(MessageFamily, RoundTripTableOverEveryClass)
{
    const std::vector<Case> cases = GetParam().m_cases();
    RunRoundTrips(cases);
    QList<quint16> covered;
    for (const Case& c : cases) covered << c.code;
    for (quint16 code : GetParam().m_codes) EXPECT_TRUE(covered.contains(code)) << code;
}

TEST_P(MessageFamily, TruncatedBodiesNeverReadPastTheirEnd)
{
    RunTruncations(GetParam().m_cases());
}

INSTANTIATE_TEST_SUITE_P(Families, MessageFamily, ::testing::ValuesIn(kMessageFamilies),
                         [](const ::testing::TestParamInfo<S_TMessageFamily>& info) { return std::string(info.param.m_name); });
