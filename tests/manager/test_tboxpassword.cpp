// The device password's recovery against the provisioning side's scrambling, which
// tests/support/box_scramble.py writes again from the recovery's steps run backwards, and
// against stored texts and keys of any shape.
#include "tboxpassword.h"

#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {
// The stored text the scrambler makes of the password; empty with a failure noted.
QByteArray BoxScrambled(const QString& password)
{
    QProcess scrambler;
    scrambler.start(QStringLiteral("python3"), {qEnvironmentVariable("QELLAN_SOURCE_DIR") +
                                                    QStringLiteral("/tests/support/box_scramble.py"),
                                                password});
    if (!scrambler.waitForFinished(30000) || scrambler.exitCode() != 0) {
        ADD_FAILURE() << scrambler.readAllStandardError().toStdString();
        return QByteArray();
    }
    return scrambler.readAllStandardOutput();
}

QByteArray BoxRecovered(const QByteArray& stored)
{
    QByteArray password;
    EXPECT_TRUE(RecoverBoxPassword(stored, QByteArray(TDeployment::kDeviceKey), TDeployment::kDeviceRuns, password));
    return password;
}
}  // namespace

TEST(BoxPassword, TheDeploymentKeyHasEighteenCharacters)
{
    EXPECT_EQ(qstrlen(TDeployment::kDeviceKey), 18u);
}

TEST(BoxPassword, WhatTheProvisioningSideStoresComesBackWhole)
{
    const QString passwords[] = {
        QStringLiteral("Pässw0rd"),
        QStringLiteral("x"),
        QStringLiteral("0123456789abcdefg"),                                    // 17
        QString(64, QLatin1Char('z')),                                           // 64
        QStringLiteral("ÄÖÜ€ß-ünïcödé-日本語-🙂-").repeated(3).left(64),          // 64 characters, multi-byte
    };
    for (const QString& password : passwords) {
        SCOPED_TRACE(password.toStdString());
        const QByteArray stored = BoxScrambled(password);
        ASSERT_FALSE(stored.isEmpty());
        // The stored form hides the password.
        EXPECT_FALSE(stored.contains(password.toUtf8()));
        EXPECT_EQ(QString::fromUtf8(BoxRecovered(stored)), password);
    }
}

TEST(BoxPassword, AnEmptyKeyRecoversNothingAndAnyStoredTextOrKeyIsSafe)
{
    QByteArray password("left over");
    EXPECT_FALSE(RecoverBoxPassword(BoxScrambled(QStringLiteral("abc")), QByteArray(), TDeployment::kDeviceRuns, password));
    EXPECT_TRUE(password.isEmpty());

    // Texts shorter than the runs' positions give empty runs, not reads past the end.
    for (int length = 0; length < 40; ++length) {
        QByteArray out;
        EXPECT_TRUE(RecoverBoxPassword(QByteArray(length, 'Q'), QByteArray("k"), TDeployment::kDeviceRuns, out));
    }

    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    QRandomGenerator random(20261216);
    for (int round = 0; round < 3000; ++round) {
        QByteArray stored(int(random.bounded(301)), Qt::Uninitialized);
        const bool base64Like = random.bounded(2) == 0;
        for (char& c : stored)
            c = base64Like ? kAlphabet[random.bounded(int(sizeof(kAlphabet) - 1))] : char(random.bounded(256));
        QByteArray key(int(random.bounded(40)), Qt::Uninitialized);
        for (char& c : key) c = char(random.bounded(256));
        QByteArray out;
        const bool recovered = RecoverBoxPassword(stored, key, TDeployment::kDeviceRuns, out);
        EXPECT_EQ(recovered, !key.isEmpty());
        // The password never outgrows what the stored text could carry.
        EXPECT_LE(out.size(), stored.size());
    }
}
