/*
 * Checks the type a video manager gives for a device kind: the number stored under that kind's
 * key, or 5 when there is no controller, no key or no number in it.
 */
#include "c_tmain.h"
#include "c_tvideomanager.h"

#include <gtest/gtest.h>

TEST(VideoManager, ConfDeviceTypeReadsVideoTypeOfTheKindAndDefaultsToFive)
{
    C_TVideoManager video;
    EXPECT_EQ(video.GetConfDeviceType(10), 5);  // no controller yet

    // The manager made before the controller finds it afterwards, so the lookup happens at the
    // call.
    C_TMain* main = C_TMain::Create();
    main->SetConfString(QStringLiteral("Video_Type10"), QStringLiteral("1"));
    main->SetConfString(QStringLiteral("Video_Type11"), QStringLiteral("0"));
    main->SetConfString(QStringLiteral("Video_Type12"), QStringLiteral("webcam"));
    main->SetConfString(QStringLiteral("Video_Type13"), QString());
    const struct
    {
        int kind;
        int type;
    } cases[] = {{10, 1}, {11, 0}, {12, 5}, {13, 5}, {1, 5}, {100, 5}};
    for (const auto& c : cases) EXPECT_EQ(video.GetConfDeviceType(c.kind), c.type) << "kind " << c.kind;
    // Reading adds no key.
    EXPECT_FALSE(main->HasConf(QStringLiteral("Video_Type1")));
}
