#include "c_taescipher.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

namespace {

const QString kKey128 = QStringLiteral("000102030405060708090a0b0c0d0e0f");
const QString kKey192 = QStringLiteral("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
const QString kKey256 = QStringLiteral("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

QByteArray Pattern(int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i) bytes[i] = char(i * 7 + 3);
    return bytes;
}

// Decrypt through the caller-owned buffer, as the protocol code does.
bool DecryptTo(const C_TAESCipher& aes, const QByteArray& in, QByteArray& out, int* lengthOut = nullptr)
{
    static char sentinel;
    char* buffer = &sentinel;  // must be overwritten
    int length = -1;
    const bool ok = aes.Decrypt(in, buffer, length);
    if (lengthOut) *lengthOut = length;
    EXPECT_NE(buffer, &sentinel);
    if (!ok) {
        EXPECT_EQ(buffer, nullptr);
    }
    if (buffer == &sentinel || !ok) buffer = nullptr;
    return C_TAESCipher::TakeBuffer(out, buffer, length, ok);
}

}  // namespace

TEST(AESCipher, SizesAndRoundTripWithEachKeyLength)
{
    struct Case { int in; int out; };
    const Case cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {20, 32}, {31, 32}, {32, 48}, {1400, 1408}, {65536, 65552}};
    for (const QString& key : {kKey128, kKey192, kKey256}) {
        C_TAESCipher aes;
        aes.SetKey(key);
        EXPECT_EQ(aes.GetKeyLength(), key.size() / 2);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "key bytes " << key.size() / 2 << " input " << c.in);
            const QByteArray plain = Pattern(c.in);
            QByteArray cipher;
            ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), cipher));
            EXPECT_EQ(cipher.size(), c.out);
            if (c.in > 0) {
                EXPECT_NE(cipher.left(c.in), plain);
            }
            QByteArray back;
            int length = 0;
            ASSERT_TRUE(DecryptTo(aes, cipher, back, &length));
            EXPECT_EQ(length, c.in);
            EXPECT_EQ(back, plain);
        }
    }
}

// CBC under the deployment's IV: C1 = E(P1 ^ IV), C2 = E(P2 ^ C1). A one-block message
// P2 ^ C1 ^ IV therefore encrypts to C2. This pins both the mode and the IV without a
// second AES implementation.
TEST(AESCipher, ChainsBlocksFromTheDeploymentIv)
{
    C_TAESCipher aes;
    aes.SetKey(kKey128);
    const QByteArray plain = Pattern(32);
    QByteArray cipher;
    ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), cipher));
    ASSERT_EQ(cipher.size(), 48);

    QByteArray probe(16, '\0');
    for (int i = 0; i < 16; ++i)
        probe[i] = char(plain[16 + i] ^ cipher[i] ^ char(TDeployment::kAesIv[i]));
    QByteArray probeCipher;
    ASSERT_TRUE(aes.Encrypt(probe.constData(), probe.size(), probeCipher));
    EXPECT_EQ(probeCipher.left(16), cipher.mid(16, 16));

    // Equal plain blocks give different cipher blocks (not ECB).
    const QByteArray same(32, 'x');
    ASSERT_TRUE(aes.Encrypt(same.constData(), same.size(), cipher));
    EXPECT_NE(cipher.left(16), cipher.mid(16, 16));
}

TEST(AESCipher, DecryptFailuresReportLengthZero)
{
    C_TAESCipher aes;
    aes.SetKey(kKey128);
    QByteArray good;
    ASSERT_TRUE(aes.Encrypt("twenty bytes of text", 20, good));

    C_TAESCipher other;
    other.SetKey(QStringLiteral("ffeeddccbbaa99887766554433221100"));

    struct Case { const char* name; const C_TAESCipher* cipher; QByteArray bytes; };
    const Case cases[] = {
        {"17 bytes", &aes, Pattern(17)},
        {"15 bytes", &aes, Pattern(15)},
        {"empty", &aes, QByteArray()},
        {"cut to one block", &aes, good.left(16)},
        {"wrong key", &other, good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray out;
        int length = -1;
        EXPECT_FALSE(DecryptTo(*c.cipher, c.bytes, out, &length));
        EXPECT_EQ(length, 0);
        EXPECT_TRUE(out.isEmpty());
    }
}

TEST(AESCipher, KeylessTextsPassDataThrough)
{
    for (const QString& key : {QString(), QStringLiteral("zz"), QStringLiteral("xyz!? ghijk"), QStringLiteral("a")}) {
        SCOPED_TRACE(key.toStdString());
        C_TAESCipher aes;
        aes.SetKey(kKey128);
        aes.SetKey(key);
        EXPECT_EQ(aes.GetKeyLength(), 0);
        const QByteArray plain = Pattern(21);
        QByteArray out;
        ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), out));
        EXPECT_EQ(out, plain);
        QByteArray back;
        int length = -1;
        ASSERT_TRUE(DecryptTo(aes, Pattern(17), back, &length));
        EXPECT_EQ(length, 17);
        EXPECT_EQ(back, Pattern(17));
        ASSERT_TRUE(DecryptTo(aes, QByteArray(), back, &length));
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(C_TAESCipher::GetDefault(), C_TAESCipher::GetDefault());
    EXPECT_EQ(C_TAESCipher::GetDefault()->GetKeyLength(), 0);
}

TEST(AESCipher, KeysThatAesCannotUseFailCleanly)
{
    struct Case { const char* name; QString key; int keyLength; };
    const Case cases[] = {
        {"5 bytes", QStringLiteral("0011223344"), 5},
        {"15 bytes", kKey128.left(30), 15},
        {"17 bytes", kKey128 + QStringLiteral("aa"), 17},
        {"33 bytes", kKey256 + QStringLiteral("00"), 33},
        // 32 characters claim 16 bytes but only 15 decode: refused, never read past the key
        {"stray character", kKey128.left(30) + QStringLiteral("gg"), 16},
        {"odd length", kKey128 + QStringLiteral("a"), 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C_TAESCipher aes;
        aes.SetKey(c.key);
        EXPECT_EQ(aes.GetKeyLength(), c.keyLength);
        QByteArray out;
        EXPECT_FALSE(aes.Encrypt("some frame bytes", 16, out));
        QByteArray back;
        int length = -1;
        EXPECT_FALSE(DecryptTo(aes, Pattern(32), back, &length));
        EXPECT_EQ(length, 0);
    }
}

TEST(AESCipher, InvalidSourceIsRefused)
{
    C_TAESCipher keyed;
    keyed.SetKey(kKey128);
    QByteArray out;
    EXPECT_FALSE(keyed.Encrypt(nullptr, 4, out));
    EXPECT_FALSE(keyed.Encrypt("abcd", -1, out));
    EXPECT_TRUE(keyed.Encrypt(nullptr, 0, out));
    EXPECT_EQ(out.size(), 16);
    EXPECT_FALSE(C_TAESCipher().Encrypt(nullptr, 4, out));
}

TEST(AESCipher, TakeBufferCopiesAndReturnsTheFlag)
{
    char* buffer = new char[3]{'a', 'b', 'c'};
    QByteArray out;
    EXPECT_FALSE(C_TAESCipher::TakeBuffer(out, buffer, 3, false));
    EXPECT_EQ(out, QByteArray("abc"));
    EXPECT_TRUE(C_TAESCipher::TakeBuffer(out, nullptr, 0, true));
    EXPECT_TRUE(out.isEmpty());
}

// The GUI thread and a connection's thread may use one context at the same time.
TEST(AESCipher, OneContextServesTwoThreads)
{
    C_TAESCipher aes;
    aes.SetKey(kKey256);
    QByteArray expected;
    ASSERT_TRUE(aes.Encrypt(Pattern(1400).constData(), 1400, expected));
    bool okA = true, okB = true;
    auto work = [&](bool& ok) {
        for (int i = 0; i < 200; ++i) {
            QByteArray c, p;
            ok = ok && aes.Encrypt(Pattern(1400).constData(), 1400, c) && c == expected;
            char* buffer = nullptr;
            int length = 0;
            ok = ok && C_TAESCipher::TakeBuffer(p, buffer, length, aes.Decrypt(c, buffer, length)) && p == Pattern(1400);
        }
    };
    std::thread a(work, std::ref(okA)), b(work, std::ref(okB));
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(AESCipher, RandomKeysAndLengths)
{
    std::mt19937 rng(20240305);
    const char alphabet[] = "0123456789abcdefABCDEFgxz -";
    for (int round = 0; round < 400; ++round) {
        QString key;
        const int keyChars = (rng() % 3 == 0) ? int(rng() % 70) : int(32 + 16 * (rng() % 3));
        for (int i = 0; i < keyChars; ++i)
            key += QLatin1Char(alphabet[rng() % (rng() % 4 == 0 ? sizeof(alphabet) - 1 : 22)]);
        C_TAESCipher aes;
        aes.SetKey(key);
        const QByteArray decoded = QByteArray::fromHex(key.toLatin1());
        const int keyLength = decoded.isEmpty() ? 0 : int(key.size() / 2);
        ASSERT_EQ(aes.GetKeyLength(), keyLength) << key.toStdString();
        const bool usable = keyLength == 0 ||
                            (decoded.size() == keyLength && (keyLength == 16 || keyLength == 24 || keyLength == 32));

        const int length = int(rng() % 300);
        QByteArray plain(length, '\0');
        for (char& c : plain) c = char(rng());
        QByteArray cipher;
        const bool ok = aes.Encrypt(plain.constData(), length, cipher);
        ASSERT_EQ(ok, usable) << key.toStdString();
        if (ok) {
            ASSERT_EQ(cipher.size(), keyLength ? (length / 16 + 1) * 16 : length);
            QByteArray back;
            ASSERT_TRUE(DecryptTo(aes, cipher, back));
            ASSERT_EQ(back, plain);
        }
        // Arbitrary received bytes: a clean failure or a plain text shorter than the input.
        QByteArray garbage(int(rng() % 100), '\0');
        for (char& c : garbage) c = char(rng());
        QByteArray plainOut;
        int outLength = -1;
        if (DecryptTo(aes, garbage, plainOut, &outLength)) {
            if (keyLength) {
                ASSERT_EQ(garbage.size() % 16, 0);
                ASSERT_LT(outLength, garbage.size());
            } else {
                ASSERT_EQ(plainOut, garbage);
            }
        } else {
            ASSERT_EQ(outLength, 0);
        }
    }
}
