/*
 * Exercises AES in CBC mode over byte buffers, with the key given as hex text. Most cases encrypt
 * a known buffer and pass the result through the DecryptTo helper, which also checks what happens
 * to the output pointer on success and failure. Expected bytes come from the CBC equations or from
 * Crypto++'s own filter, so the class is not judged by its round trip alone. A context without a
 * usable key either passes data through or refuses it, depending on the key text. SetKey has to
 * come before the calls that depend on it, and a later SetKey replaces the earlier key.
 */
#include "c_taescipher.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QByteArray>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <thread>

namespace {

// Two characters stand for one byte, so the three texts of 32, 48 and 64 characters give keys of
// 16, 24 and 32 bytes.
const QString kKey128 = QStringLiteral("000102030405060708090a0b0c0d0e0f");
const QString kKey192 = QStringLiteral("8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b");
const QString kKey256 = QStringLiteral("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

// Gives the same bytes on each call: 3, 10, 17 and so on, modulo 256. As 7 is odd, the sequence
// repeats only after 256 bytes, so neighbouring 16-byte blocks differ and a swapped or lost block
// shows.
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
    // Starting from a known address shows whether Decrypt sets the pointer at all: it must end as
    // a new buffer or as null, even when decryption fails.
    char* buffer = &sentinel;  // must be overwritten
    int length = -1;
    const bool ok = aes.Decrypt(in, buffer, length);
    if (lengthOut) *lengthOut = length;
    EXPECT_NE(buffer, &sentinel);
    if (!ok) {
        EXPECT_EQ(buffer, nullptr);
    }
    // The sentinel is static storage and must not reach TakeBuffer, which takes over heap buffers.
    // After a failure null is passed on, so out ends up empty.
    if (buffer == &sentinel || !ok) buffer = nullptr;
    return C_TAESCipher::TakeBuffer(out, buffer, length, ok);
}

}  // namespace

TEST(AESCipher, SizesAndRoundTripWithEachKeyLength)
{
    struct Case { int in; int out; };
    // Padding adds 1 to 16 bytes, so the size is (n / 16 + 1) * 16. An input of 20 gives 32, while
    // 16 gives 32 as well because a full block of padding is added; 1400 gives 88 * 16 = 1408.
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
            // Skipped for empty input, where both sides would be empty and therefore equal.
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
    // The 16-byte probe encrypts to 32 bytes, and the second block is padding. So its first block
    // is compared with the second block of the original ciphertext.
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
    // The 20 bytes encrypt to two blocks. Cut to the first, the text ends in the space after "of",
    // value 32; a padding byte must lie between 1 and 16, so that row fails.
    ASSERT_TRUE(aes.Encrypt("twenty bytes of text", 20, good));

    C_TAESCipher other;
    other.SetKey(QStringLiteral("ffeeddccbbaa99887766554433221100"));

    struct Case { const char* name; const C_TAESCipher* cipher; QByteArray bytes; };
    // The empty row fails although 0 is a multiple of 16, because even an empty plain text
    // encrypts to one block.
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
    // The first three texts contain no hex digit at all. The last has a single one, and half of
    // one character rounds down to a key length of 0.
    for (const QString& key : {QString(), QStringLiteral("zz"), QStringLiteral("xyz!? ghijk"), QStringLiteral("a")}) {
        SCOPED_TRACE(key.toStdString());
        C_TAESCipher aes;
        // A real key is set first, so the next call has to drop it and not merely leave a new
        // context without one.
        aes.SetKey(kKey128);
        aes.SetKey(key);
        EXPECT_EQ(aes.GetKeyLength(), 0);
        const QByteArray plain = Pattern(21);
        QByteArray out;
        ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), out));
        EXPECT_EQ(out, plain);
        QByteArray back;
        int length = -1;
        // 17 bytes, and the empty input below, are refused by a context with a key; here they must
        // come back unchanged.
        ASSERT_TRUE(DecryptTo(aes, Pattern(17), back, &length));
        EXPECT_EQ(length, 17);
        EXPECT_EQ(back, Pattern(17));
        ASSERT_TRUE(DecryptTo(aes, QByteArray(), back, &length));
        EXPECT_EQ(length, 0);
    }
    EXPECT_EQ(C_TAESCipher::GetDefault(), C_TAESCipher::GetDefault());
    // The default context is one object shared by the whole process, so this holds only as long as
    // no other test gives it a key.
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
        // The reported length is half the number of characters, whatever they decode to. A length
        // of 16 is therefore no proof of a usable key, as the last two rows show.
        EXPECT_EQ(aes.GetKeyLength(), c.keyLength);
        QByteArray out;
        EXPECT_FALSE(aes.Encrypt("some frame bytes", 16, out));
        QByteArray back;
        int length = -1;
        // 32 bytes is a valid ciphertext length, so the refusal has to come from the key.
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
    // A null source is accepted with length 0 and yields one block of padding. With any other
    // length it is refused, and the last check shows that this also holds without a key.
    EXPECT_TRUE(keyed.Encrypt(nullptr, 0, out));
    EXPECT_EQ(out.size(), 16);
    EXPECT_FALSE(C_TAESCipher().Encrypt(nullptr, 4, out));
}

TEST(AESCipher, TakeBufferCopiesAndReturnsTheFlag)
{
    // Allocated with new[] and not freed by the test: TakeBuffer owns it from the call on.
    char* buffer = new char[3]{'a', 'b', 'c'};
    QByteArray out;
    // The flag is handed back as given and does not decide whether bytes are copied: false still
    // fills out with "abc".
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
    // Each thread writes its own flag, and the flags are read after both joins, so the test itself
    // needs no lock. The key is set before the threads start and stays unchanged while they run.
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
    // std::thread copies its arguments, so std::ref is needed to let each worker write to the flag
    // outside.
    std::thread a(work, std::ref(okA)), b(work, std::ref(okB));
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(AESCipher, RandomKeysAndLengths)
{
    // A fixed seed makes each run draw the same cases. Adding or removing a draw changes all the
    // rounds after it.
    std::mt19937 rng(20240305);
    const char alphabet[] = "0123456789abcdefABCDEFgxz -";
    for (int round = 0; round < 400; ++round) {
        QString key;
        // About a third of the keys have any length from 0 to 69 characters; the others have 32,
        // 48 or 64, so that valid keys come up often.
        const int keyChars = (rng() % 3 == 0) ? int(rng() % 70) : int(32 + 16 * (rng() % 3));
        // The first 22 characters of the alphabet are hex digits. Roughly one draw in four picks
        // from all 27, which mixes in characters that do not decode.
        for (int i = 0; i < keyChars; ++i)
            key += QLatin1Char(alphabet[rng() % (rng() % 4 == 0 ? sizeof(alphabet) - 1 : 22)]);
        C_TAESCipher aes;
        aes.SetKey(key);
        const QByteArray decoded = QByteArray::fromHex(key.toLatin1());
        // Restates the class's rule independently. With 33 hex digits, 33 / 2 gives 16 while
        // fromHex yields 17 bytes, so the sizes disagree and the key counts as unusable.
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
                // At least one padding byte is removed, so a plain text can't be as long as its
                // ciphertext.
                ASSERT_LT(outLength, garbage.size());
            } else {
                ASSERT_EQ(plainOut, garbage);
            }
        } else {
            ASSERT_EQ(outLength, 0);
        }
    }
}

namespace {
// The definition the class must keep: Crypto++'s CBC mode with PKCS #7 through a filter,
// its key schedule built for every call. Mode is the encryption or the decryption.
template <class Mode>
bool ThroughFilter(const QByteArray& key, const QByteArray& in, QByteArray& out)
{
    // Bad padding and bad lengths are reported by Crypto++ as exceptions; they become false here,
    // and out keeps its old value.
    try {
        Mode cipher;
        cipher.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                            TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
        std::string sink;
        // The true argument pumps all the input through in the constructor. The source owns the
        // filter and the string sink and deletes them, while the string they wrote to stays with
        // this function.
        CryptoPP::StringSource(reinterpret_cast<const CryptoPP::byte*>(in.constData()), size_t(in.size()), true,
                               new CryptoPP::StreamTransformationFilter(cipher, new CryptoPP::StringSink(sink)));
        out = QByteArray(sink.data(), int(sink.size()));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}
constexpr auto FilterEncrypt = ThroughFilter<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>;
constexpr auto FilterDecrypt = ThroughFilter<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>;

QByteArray NoiseBytes(std::mt19937& rng, int length)
{
    QByteArray bytes(length, '\0');
    for (char& c : bytes) c = char(rng());
    return bytes;
}
}  // namespace

// The schedules built once give the filter's bytes, and the same successes and failures on
// received bytes: valid ciphertexts, a damaged last block (padding), random blocks, lengths
// that are no multiple of 16.
TEST(AESCipher, CachedSchedulesMatchTheFilterOnRandomInput)
{
    std::mt19937 rng(4711);
    for (int round = 0; round < 600; ++round) {
        const int keyLength = 16 + 8 * int(rng() % 3);
        const QByteArray key = NoiseBytes(rng, keyLength);
        C_TAESCipher aes;
        aes.SetKey(QString::fromLatin1(key.toHex()));
        // Every fiftieth round uses 1400 bytes, so long inputs are covered without slowing the
        // other rounds.
        const int length = round % 50 == 0 ? 1400 : int(rng() % 200);
        const QByteArray plain = NoiseBytes(rng, length);
        QByteArray mine, reference;
        ASSERT_TRUE(aes.Encrypt(plain.constData(), length, mine));
        ASSERT_TRUE(FilterEncrypt(key, plain, reference));
        ASSERT_EQ(mine, reference) << "key " << keyLength << " length " << length;

        QByteArray received = reference;
        switch (rng() % 4) {
        case 0: break;
        case 1: {
            // Picks one of the last 16 bytes. The XOR value runs from 1 to 255 and is never 0, so
            // the byte really changes.
            const int at = received.size() - 1 - int(rng() % 16);
            received[at] = char(received[at] ^ char(1 + rng() % 255));
            break;
        }
        case 2: received = NoiseBytes(rng, 16 * int(1 + rng() % 6)); break;
        default: received = NoiseBytes(rng, int(rng() % 70)); break;
        }
        QByteArray expected;
        // Damaged or random bytes can still end in valid padding by chance, so the filter's
        // verdict is taken as the expected one instead of assuming failure.
        const bool expectedOk = FilterDecrypt(key, received, expected);
        QByteArray back;
        int backLength = -1;
        ASSERT_EQ(DecryptTo(aes, received, back, &backLength), expectedOk) << "length " << received.size();
        if (expectedOk) {
            ASSERT_EQ(back, expected);
        } else {
            ASSERT_EQ(backLength, 0);
        }
    }
}

// The forms the frame code uses: into a buffer of the caller's, and in place.
TEST(AESCipher, IntoTheCallersBufferAndInPlace)
{
    C_TAESCipher aes;
    aes.SetKey(kKey192);
    for (int length : {0, 1, 15, 16, 17, 31, 32, 100, 1400}) {
        SCOPED_TRACE(length);
        const QByteArray plain = Pattern(length);
        QByteArray expected;
        ASSERT_TRUE(aes.Encrypt(plain.constData(), length, expected));
        ASSERT_EQ(aes.EncryptedLength(length), expected.size());

        // The 16 spare bytes are room for the padding, which at length 16 or 32 needs all of them.
        QByteArray inPlace = plain + QByteArray(16, '\x55');
        // The array shares its data with no other, so data() does not detach and both pointers
        // name the same memory. A copy of inPlace held here would make this no longer an in-place
        // call.
        ASSERT_TRUE(aes.EncryptTo(inPlace.constData(), length, inPlace.data()));
        EXPECT_EQ(inPlace.left(expected.size()), expected);
        int plainLength = -1;
        ASSERT_TRUE(aes.DecryptTo(inPlace.constData(), expected.size(), inPlace.data(), plainLength));
        EXPECT_EQ(plainLength, length);
        EXPECT_EQ(inPlace.left(length), plain);

        // Sized like the ciphertext, because the plain length is known only once the padding has
        // been read.
        QByteArray out(expected.size(), '\0');
        ASSERT_TRUE(aes.DecryptTo(expected.constData(), expected.size(), out.data(), plainLength));
        EXPECT_EQ(out.left(plainLength), plain);
    }
    int plainLength = -1;
    char block[17] = {};
    EXPECT_FALSE(aes.DecryptTo(block, 17, block, plainLength));
    // The length is reset from -1 even though nothing was decrypted, so a caller does not see a
    // stale value.
    EXPECT_EQ(plainLength, 0);
    EXPECT_FALSE(aes.DecryptTo(block, 0, block, plainLength));

    C_TAESCipher keyless;
    char text[] = "clear";
    // Five bytes are enough because no padding is added without a key. No terminator is copied
    // either, hence the explicit length in the comparison.
    char copy[5];
    ASSERT_TRUE(keyless.EncryptTo(text, 5, copy));
    EXPECT_EQ(QByteArray(copy, 5), QByteArray("clear"));
    ASSERT_TRUE(keyless.DecryptTo(text, 5, text, plainLength));
    EXPECT_EQ(plainLength, 5);
    EXPECT_EQ(keyless.EncryptedLength(5), 5);
}

// The schedules are built per key: after a new key, the context encrypts and decrypts with
// the new key only; after a key AES cannot use, every step fails until a good key comes.
TEST(AESCipher, ANewKeyReplacesTheSchedules)
{
    const QByteArray plain = Pattern(100);
    // The two fresh contexts get one key each and supply the reference bytes for aes, which
    // changes keys.
    C_TAESCipher fresh128, fresh256, aes;
    fresh128.SetKey(kKey128);
    fresh256.SetKey(kKey256);
    QByteArray with128, with256, out;
    ASSERT_TRUE(fresh128.Encrypt(plain.constData(), plain.size(), with128));
    ASSERT_TRUE(fresh256.Encrypt(plain.constData(), plain.size(), with256));

    aes.SetKey(kKey128);
    ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), out));
    EXPECT_EQ(out, with128);
    aes.SetKey(kKey256);
    ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), out));
    EXPECT_EQ(out, with256);
    QByteArray back;
    // The wrong key may by chance leave valid padding, so a successful return is allowed as long
    // as the original text does not come back.
    EXPECT_FALSE(DecryptTo(aes, with128, back) && back == plain);
    ASSERT_TRUE(DecryptTo(aes, with256, back));
    EXPECT_EQ(back, plain);

    aes.SetKey(QStringLiteral("000102030405060708090a0b0c0d0e"));  // 15 bytes
    EXPECT_FALSE(aes.Encrypt(plain.constData(), plain.size(), out));
    // This ciphertext decrypted correctly a moment ago, so a schedule left over from the 32-byte
    // key would show here.
    EXPECT_FALSE(DecryptTo(aes, with256, back));
    aes.SetKey(QString());
    ASSERT_TRUE(aes.Encrypt(plain.constData(), plain.size(), out));
    EXPECT_EQ(out, plain);
    aes.SetKey(kKey128);
    ASSERT_TRUE(DecryptTo(aes, with128, back));
    EXPECT_EQ(back, plain);
}
