/*
 * Checks the XOR scrambler through C_TCryptoXOR32 and through the per-instruction-set sweeps in
 * TCryptoXOR32Sweeps, which are called directly. The expected bytes come from a plain byte-by-byte
 * reference: RefEncrypt looks up a variant's list of passes and runs RefBaseEncrypt once for each.
 * The core check scrambles data in place, compares it with the reference, then unscrambles it and
 * compares it with the input. The random generators have fixed seeds, so a failing case comes back
 * on the next run. Where a refusal's log lines are checked, the collected lines are taken and
 * dropped first, so that only the call under test can have written them.
 */
#include "c_tcryptoxor32.h"
#include "tcryptoxor32sweeps.h"
#include "tdeployment.h"
#include "testsupport.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Compares only the end of each line, so the time in front does not matter. The text has to be the
// whole message, because it must follow the level tag directly and run up to the line end.
bool XorLoggedError(const QStringList& lines, const QString& text)
{
    for (const QString& line : lines)
        if (line.endsWith(QStringLiteral(" <ERROR> ") + text + QStringLiteral("\r\n"))) return true;
    return false;
}

QByteArray RandomBytes(std::mt19937& rng, int length)
{
    QByteArray bytes(length, '\0');
    // Takes one draw per byte, so the length also decides where the generator stands for the next
    // key or buffer. Adding or removing a call changes the data of every later case in that test.
    for (char& c : bytes) c = char(rng() & 0xFF);
    return bytes;
}

quint64 RandomKey(std::mt19937& rng)
{
    // The generator gives 32 bits a draw, so the two halves do not overlap. The cast before the
    // shift makes it a 64-bit shift.
    return (quint64(rng()) << 32) | rng();
}

// The scrambling written out straight from the variant tables, position by position, so
// that a wrong key index or position term in the class shows up even though its own
// round trip would still pass. Peers of the deployment depend on these exact bytes.
uint8_t RefKeyIndex(int v, unsigned i)
{
    using namespace TDeployment;
    // The result is which of the key's eight bytes position i uses, counted from the lowest. For
    // variant 1, position 9 gives 9 % 8 = 1, the byte in bits 8 to 15.
    switch (v) {
    case 0: return uint8_t((kScramblerP0 + 3 * i) % 8);
    case 1: return uint8_t(i % 8);
    case 2: return uint8_t((kScramblerP2 + i) % 8);
    default: return uint8_t((kScramblerP3 + 2 * i) % 8);
    }
}

// The value mixed in for position i besides the key byte. Its period depends on the variant: 256
// positions for 0 and 2, 64 for 1 (4 * 64 = 256 wraps to 0) and 7 for 3.
uint8_t RefTerm(int v, unsigned i)
{
    using namespace TDeployment;
    switch (v) {
    case 0: return uint8_t((i + kScramblerC0) % 256);
    case 1: return uint8_t((4 * i) % 256);
    case 2: return uint8_t((i + kScramblerC2) % 256);
    default: return uint8_t(i % 7 + kScramblerC3);
    }
}

// One base pass, in place. Each output byte is the previous output XORed with the key byte, the
// term and the input byte, so a byte depends on everything before it and nothing after it. The
// start value stands in for the previous output at position 0, and an empty array passes through
// unchanged.
void RefBaseEncrypt(QByteArray& b, quint64 key, int v)
{
    uint8_t f = TDeployment::kScramblerStart[v];
    for (int i = 0; i < b.size(); ++i) {
        const uint8_t k = uint8_t(key >> (8 * RefKeyIndex(v, unsigned(i))));
        f = uint8_t(f ^ k ^ RefTerm(v, unsigned(i)) ^ uint8_t(b[i]));
        b[i] = char(f);
    }
}

// The base passes of each variant, indexed by variant number: entry 11 is {1, 2, 0}, so pass 1
// runs first and pass 0 last. The order matters, because each pass chains over the bytes the one
// before it produced. Fifteen entries make 0 to 14 the valid variants.
const std::vector<std::vector<int>> kRefPasses = {
    {0}, {1}, {2}, {3}, {1, 2}, {1, 3}, {2, 3}, {1, 2, 3},
    {1, 0}, {2, 0}, {3, 0}, {1, 2, 0}, {1, 3, 0}, {2, 3, 0}, {0, 1, 2, 3},
};

// A readable page followed by one that may not be touched; end is where readable memory
// ends, or null when the pages could not be had.
struct S_GuardedPage
{
    S_GuardedPage()
    {
        void* mapped = mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Leaves both end and m_pages null, so the destructor has nothing to unmap and a test can
        // tell from end that it has no pages.
        if (mapped == MAP_FAILED) return;
        m_pages = mapped;
        // Set only once the second page is really closed. If mprotect fails, end stays null while
        // m_pages is still unmapped by the destructor.
        if (mprotect(static_cast<char*>(mapped) + m_page, m_page, PROT_NONE) == 0) end = static_cast<char*>(mapped) + m_page;
    }
    ~S_GuardedPage()
    {
        if (m_pages) munmap(m_pages, 2 * m_page);
    }
    // A copy would unmap the same two pages a second time.
    S_GuardedPage(const S_GuardedPage&) = delete;
    S_GuardedPage& operator=(const S_GuardedPage&) = delete;

    char* end = nullptr;

private:
    // Initialised before the constructor's body runs, which needs it for the mapping. mprotect
    // wants an address on a page boundary, and that is why the size is asked of the system.
    const std::size_t m_page = std::size_t(sysconf(_SC_PAGESIZE));
    void* m_pages = nullptr;
};

QByteArray RefEncrypt(QByteArray b, quint64 key, int variant)
{
    // Indexed without a range check, so callers must keep the variant within 0 to 14.
    for (int pass : kRefPasses[size_t(variant)]) RefBaseEncrypt(b, key, pass);
    return b;
}

// Zero, one, and values on both sides of 8, 14, 16, 64 and 256, where key bytes, terms and blocks
// start over, plus two longer buffers.
const int kLengths[] = {0, 1, 2, 6, 7, 8, 9, 13, 14, 15, 16, 17, 63, 64, 65, 255, 256, 257, 1400, 4096};

}  // namespace

TEST(CryptoXOR32, EveryVariantMatchesTheTablesAndRoundTrips)
{
    std::mt19937 rng(1234);
    for (int variant = 0; variant <= 14; ++variant) {
        for (int length : kLengths) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " length " << length);
            const quint64 key = RandomKey(rng);
            const QByteArray plain = RandomBytes(rng, length);
            // Shares its bytes with plain until the non-const data() call detaches it, so plain
            // keeps the input for both comparisons.
            QByteArray buffer = plain;
            C_TCryptoXOR32 x(key);
            ASSERT_TRUE(x.Encrypt(buffer.data(), buffer.size(), variant));
            EXPECT_EQ(buffer, RefEncrypt(plain, key, variant));
            // A very short buffer can come out unchanged by chance: a single byte does so whenever
            // what is mixed in happens to be 0. From 8 bytes on that is too unlikely to matter.
            if (length >= 8) {
                EXPECT_NE(buffer, plain);
            }
            ASSERT_TRUE(x.Decrypt(buffer.data(), buffer.size(), variant));
            EXPECT_EQ(buffer, plain);
        }
    }
}

TEST(CryptoXOR32, RandomLengthsRoundTrip)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 300; ++round) {
        const int variant = int(rng() % 15);
        // Gives 0 to 4096, so empty buffers are drawn too.
        const int length = int(rng() % 4097);
        const QByteArray plain = RandomBytes(rng, length);
        QByteArray buffer = plain;
        C_TCryptoXOR32 x(RandomKey(rng));
        ASSERT_TRUE(x.Encrypt(buffer.data(), length, variant));
        ASSERT_TRUE(x.Decrypt(buffer.data(), length, variant));
        ASSERT_EQ(buffer, plain) << "variant " << variant << " length " << length;
    }
}

// The frame reader unscrambles the header bytes alone before it knows the frame's length.
TEST(CryptoXOR32, DecryptingAPrefixGivesThePrefixOfTheWhole)
{
    std::mt19937 rng(7);
    for (int variant = 0; variant <= 14; ++variant) {
        const C_TCryptoXOR32 proto(RandomKey(rng));
        C_TCryptoXOR32 x = proto;
        // Random bytes serve as scrambled input without being encrypted first, since any byte
        // string can be unscrambled. Undoing a pass at byte i needs only scrambled bytes i and i -
        // 1, which is why a prefix can be read alone, also through several passes.
        QByteArray scrambled = RandomBytes(rng, 300);
        QByteArray whole = scrambled;
        ASSERT_TRUE(x.Decrypt(whole.data(), whole.size(), variant));
        // Includes the empty prefix, where nothing may change, and the full 300 bytes, where the
        // part past the prefix is empty.
        for (int k : {0, 1, 2, 8, 14, 15, 299, 300}) {
            QByteArray part = scrambled;
            ASSERT_TRUE(x.Decrypt(part.data(), k, variant));
            EXPECT_EQ(part.left(k), whole.left(k)) << "variant " << variant << " prefix " << k;
            EXPECT_EQ(part.mid(k), scrambled.mid(k)) << "bytes past the prefix are untouched";
        }
    }
}

TEST(CryptoXOR32, UnknownVariantIsRefusedLoggedAndLeavesTheBuffer)
{
    struct Case { int variant; int logged; };
    // The logged number is the low byte of the variant: 0x10F is 271, and 271 - 256 = 15, while -1
    // becomes 255. All of these are above 14 and so name no variant.
    const Case cases[] = {{15, 15}, {16, 16}, {200, 200}, {255, 255}, {0x10F, 15}, {-1, 255}};
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        const QByteArray plain = RandomBytes(rng, 40);
        QByteArray buffer = plain;
        C_TCryptoXOR32 x(RandomKey(rng));
        TestSupport::TakeLogLines();
        EXPECT_FALSE(x.Encrypt(buffer.data(), buffer.size(), c.variant));
        EXPECT_EQ(buffer, plain);
        // Taking the lines here also empties the list for the Decrypt check below.
        EXPECT_TRUE(XorLoggedError(TestSupport::TakeLogLines(),
                                QStringLiteral("C_TCryptoXOR32::Encrypt() unknow version %1").arg(c.logged)));
        EXPECT_FALSE(x.Decrypt(buffer.data(), buffer.size(), c.variant));
        EXPECT_EQ(buffer, plain);
        EXPECT_TRUE(XorLoggedError(TestSupport::TakeLogLines(),
                                QStringLiteral("C_TCryptoXOR32::Decrypt() unknow version %1").arg(c.logged)));
    }
}

TEST(CryptoXOR32, OnlyTheLowEightBitsOfTheVariantCount)
{
    const QByteArray plain("only the low byte of the variant selects the scheme");
    for (int variant : {0, 7, 14}) {
        QByteArray a = plain, b = plain;
        C_TCryptoXOR32 x(0x0123456789ABCDEFULL);
        ASSERT_TRUE(x.Encrypt(a.data(), a.size(), variant));
        // For variant 7 this passes 263, whose low byte is 7 again.
        ASSERT_TRUE(x.Encrypt(b.data(), b.size(), variant + 256));
        EXPECT_EQ(a, b);
    }
}

TEST(CryptoXOR32, EmptyAndInvalidBuffers)
{
    C_TCryptoXOR32 x(0x1111222233334444ULL);
    // A null pointer is accepted as long as the length is 0. These two calls come before the log
    // list is emptied, so the count at the end covers only the refusals.
    EXPECT_TRUE(x.Encrypt(nullptr, 0, 3));
    EXPECT_TRUE(x.Decrypt(nullptr, 0, 14));
    TestSupport::TakeLogLines();
    char byte = 'a';
    EXPECT_FALSE(x.Encrypt(&byte, -1, 3));
    // The smallest int has no positive counterpart, so code that negated the length would overflow
    // here.
    EXPECT_FALSE(x.Decrypt(&byte, std::numeric_limits<int>::min(), 3));
    EXPECT_FALSE(x.Decrypt(nullptr, 5, 3));
    EXPECT_EQ(byte, 'a');
    // One line for each of the three refused calls.
    EXPECT_EQ(TestSupport::TakeLogLines().size(), 3);
}

// Covers the base variants only. A changed byte carries the same difference d into every later
// output of one pass, giving d, d, d, d. A second pass turns that into d, 0, d, 0, so in a
// combined variant later bytes can be equal again.
TEST(CryptoXOR32, BaseVariantsChainEveryLaterByte)
{
    std::mt19937 rng(11);
    for (int variant = 0; variant <= 3; ++variant) {
        for (int position : {0, 1, 31, 63}) {
            SCOPED_TRACE(testing::Message() << "variant " << variant << " position " << position);
            const quint64 key = RandomKey(rng);
            QByteArray a = RandomBytes(rng, 64);
            QByteArray b = a;
            // The mask is 1 to 255 and never 0, so the two inputs really differ at this position.
            b[position] = char(b[position] ^ (1 + rng() % 255));
            C_TCryptoXOR32 x(key);
            ASSERT_TRUE(x.Encrypt(a.data(), a.size(), variant));
            ASSERT_TRUE(x.Encrypt(b.data(), b.size(), variant));
            for (int i = 0; i < 64; ++i) {
                if (i < position)
                    EXPECT_EQ(a[i], b[i]) << "byte " << i;
                else
                    EXPECT_NE(a[i], b[i]) << "byte " << i;
            }
        }
    }
}

TEST(CryptoXOR32, KeyFromSelector)
{
    // Every selector: the variant is (selector mod 16) mod 15, the rest is the selector in
    // four lanes mixed with the constant, and no key is 0 (0 would switch scrambling off).
    for (int s = 0; s <= 0xFFFF; ++s) {
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(quint16(s));
        ASSERT_EQ(key & 0xF, quint64((s & 0xF) % 15)) << s;
        // XOR with the constant a second time takes it out again. The low four bits hold the
        // variant and are checked on their own above.
        const quint64 lanes = (key ^ TDeployment::kMixingConstant) & ~quint64(0xF);
        // The multiplication copies the 16-bit selector into four lanes without carries: 0x1234
        // gives 0x1234123412341234, and clearing the low four bits leaves a final 0.
        ASSERT_EQ(lanes, (quint64(s) * 0x0001000100010001ULL) & ~quint64(0xF)) << s;
        ASSERT_NE(key, 0u) << s;
    }
    EXPECT_EQ(C_TCryptoXOR32::KeyFromSelector(0) & 0xF, 0u);
    // 15 % 15 is 0, so selectors ending in 15 share variant 0 with those ending in 0.
    EXPECT_EQ(C_TCryptoXOR32::KeyFromSelector(15) & 0xF, 0u);
    // Adding 4 sets the variant bits only because the mixing constant's low four bits are 0. With
    // other low bits this line and the loop's first check could not both hold.
    EXPECT_EQ(C_TCryptoXOR32::KeyFromSelector(0x1234),
              (0x1234123412341230ULL ^ TDeployment::kMixingConstant) + 4);
}

TEST(CryptoXOR32, WithKeyUsesTheKeysVariantAndRefusesKeyZero)
{
    const QByteArray plain("a frame body from byte six on");
    {
        QByteArray buffer = plain;
        C_TCryptoXOR32 zero;
        TestSupport::TakeLogLines();
        EXPECT_FALSE(zero.EncryptWithKey(buffer.data(), buffer.size()));
        EXPECT_FALSE(zero.DecryptWithKey(buffer.data(), buffer.size()));
        EXPECT_EQ(buffer, plain);
        // Key zero is refused without a log line, unlike the unknown variant at the end of this
        // test.
        EXPECT_TRUE(TestSupport::TakeLogLines().isEmpty());
    }
    // The low four bits are 0, 9, 14 and 15, which give variants 0, 9, 14 and, through the mod 15,
    // 0 again.
    for (quint16 selector : {quint16(0), quint16(9), quint16(0x7ABE), quint16(0xFFFF)}) {
        const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
        C_TCryptoXOR32 x(key);
        QByteArray viaKey = plain, direct = plain;
        ASSERT_TRUE(x.EncryptWithKey(viaKey.data(), viaKey.size()));
        EXPECT_EQ(x.GetVariant(), quint8(key & 0xF));
        ASSERT_TRUE(x.Encrypt(direct.data(), direct.size(), int(key & 0xF)));
        EXPECT_EQ(viaKey, direct);
        ASSERT_TRUE(x.DecryptWithKey(viaKey.data(), viaKey.size()));
        EXPECT_EQ(viaKey, plain);
    }
    // A key whose low 4 bits are 15 names no variant.
    QByteArray buffer = plain;
    // Written by hand because KeyFromSelector cannot produce low bits of 15.
    C_TCryptoXOR32 bad(0xABCDEF000000001FULL);
    TestSupport::TakeLogLines();
    EXPECT_FALSE(bad.EncryptWithKey(buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, plain);
    EXPECT_TRUE(XorLoggedError(TestSupport::TakeLogLines(), QStringLiteral("C_TCryptoXOR32::Encrypt() unknow version 15")));
}

// Each instruction set's sweep against the definition: every variant, lengths around the
// vector widths and the term periods, starts at every offset into a word, and the bytes
// around the range left alone.
TEST(CryptoXOR32, EverySweepMatchesTheDefinitionAtEveryLengthAndOffset)
{
    using namespace TCryptoXOR32Sweeps;
    std::vector<int> lengths;
    for (int n = 0; n <= 100; ++n) lengths.push_back(n);
    // 224, 448 and 1792 are 7 times 32, 64 and 256, so the period of 7 and a power-of-two block
    // end together there. The neighbours on both sides test one byte less and one more.
    for (int n : {127, 128, 129, 223, 224, 225, 255, 256, 257, 447, 448, 449, 1400, 1791, 1792, 1793, 4099})
        lengths.push_back(n);
    std::mt19937 rng(2024);
    for (T_InstructionSet set : {kSse2, kAvx2, kAvx512, kAvx512Gfni}) {
        if (!IsAvailable(set)) continue;
        for (int variant = 0; variant <= 14; ++variant) {
            for (int length : lengths) {
                const int offset = int(rng() % 8);
                SCOPED_TRACE(testing::Message() << "set " << set << " variant " << variant << " length " << length
                                                << " offset " << offset);
                const quint64 key = RandomKey(rng);
                const QByteArray plain = RandomBytes(rng, length);
                // Random filler lies on both sides of the range: offset bytes in front and 8
                // behind.
                QByteArray framed = RandomBytes(rng, length + offset + 8);
                const QByteArray around = framed;
                framed.replace(offset, length, plain);
                // An ASSERT ends the test at the first wrong case. Otherwise one broken sweep
                // could report thousands.
                ASSERT_TRUE(TCryptoXOR32Sweeps::Run(set, true, framed.data() + offset, length, key, variant));
                ASSERT_EQ(framed.mid(offset, length), RefEncrypt(plain, key, variant));
                EXPECT_EQ(framed.left(offset), around.left(offset));
                EXPECT_EQ(framed.mid(offset + length), around.mid(offset + length));
                ASSERT_TRUE(TCryptoXOR32Sweeps::Run(set, false, framed.data() + offset, length, key, variant));
                ASSERT_EQ(framed.mid(offset, length), plain);
            }
        }
    }
}

// The last part vector is read and written under a mask: a range that ends where readable
// memory ends (a page that may not be touched follows) must neither fault nor be read past.
TEST(CryptoXOR32, EverySweepStopsAtTheEndOfReadableMemory)
{
    using namespace TCryptoXOR32Sweeps;
    const S_GuardedPage guarded;
    // Without the guard page the test could not notice a read too far, so it fails instead of
    // passing empty.
    ASSERT_NE(guarded.end, nullptr);
    char* const end = guarded.end;
    std::mt19937 rng(4242);
    for (T_InstructionSet set : {kSse2, kAvx2, kAvx512, kAvx512Gfni}) {
        if (!IsAvailable(set)) continue;
        // Variant 1 has the term with period 64, variant 3 the one with period 7, and variant 14
        // runs all four base passes.
        for (int variant : {1, 3, 14}) {
            for (int length = 1; length <= 200; ++length) {
                SCOPED_TRACE(testing::Message() << "set " << set << " variant " << variant << " length " << length);
                const quint64 key = RandomKey(rng);
                const QByteArray plain = RandomBytes(rng, length);
                // The last byte sits directly before the closed page, so touching one byte more
                // ends the process with a memory fault and not with a failed check.
                char* const start = end - length;
                std::memcpy(start, plain.constData(), size_t(length));
                ASSERT_TRUE(TCryptoXOR32Sweeps::Run(set, true, start, length, key, variant));
                ASSERT_EQ(QByteArray(start, length), RefEncrypt(plain, key, variant));
                ASSERT_TRUE(TCryptoXOR32Sweeps::Run(set, false, start, length, key, variant));
                ASSERT_EQ(QByteArray(start, length), plain);
            }
        }
    }
}

// Frames under 32 bytes take a path of their own, a word at a time: against the definition
// for every variant, length and start in a word, on a new scrambler and on one used before,
// ending where readable memory ends and leaving the bytes before alone.
TEST(CryptoXOR32, TheClassMatchesTheDefinitionOnShortFrames)
{
    const S_GuardedPage guarded;
    ASSERT_NE(guarded.end, nullptr);
    char* const end = guarded.end;
    std::mt19937 rng(3131);
    for (int variant = 0; variant <= 14; ++variant) {
        for (int length = 1; length <= 40; ++length) {
            const quint64 key = RandomKey(rng);
            C_TCryptoXOR32 x(key);
            // The first call meets a new object. The later ones meet an object that has already
            // scrambled and unscrambled under the same key.
            for (int call = 0; call < 3; ++call) {
                SCOPED_TRACE(testing::Message() << "variant " << variant << " length " << length << " call " << call);
                const QByteArray plain = RandomBytes(rng, length);
                // The end is on a page boundary, so the length decides the start within a word:
                // length 5 starts at offset 3. Eight lengths in a row cover all offsets.
                char* const start = end - length;
                const QByteArray before = RandomBytes(rng, 16);
                std::memcpy(start - 16, before.constData(), 16);
                std::memcpy(start, plain.constData(), size_t(length));
                ASSERT_TRUE(x.Encrypt(start, length, variant));
                ASSERT_EQ(QByteArray(start, length), RefEncrypt(plain, key, variant));
                ASSERT_TRUE(x.Decrypt(start, length, variant));
                ASSERT_EQ(QByteArray(start, length), plain);
                ASSERT_EQ(QByteArray(start - 16, 16), before);
            }
        }
    }
}

// The class takes the widest set; the sets agree with each other on random input.
TEST(CryptoXOR32, TheClassAndEverySweepAgree)
{
    using namespace TCryptoXOR32Sweeps;
    // The other tests skip sets the machine lacks. This makes sure at least one set is really
    // compared.
    EXPECT_TRUE(IsAvailable(kSse2));
    std::mt19937 rng(77);
    for (int round = 0; round < 400; ++round) {
        const int variant = int(rng() % 15);
        const int length = int(rng() % 3000);
        const quint64 key = RandomKey(rng);
        const bool scramble = rng() & 1;
        const QByteArray input = RandomBytes(rng, length);
        QByteArray viaClass = input;
        C_TCryptoXOR32 x(key);
        // Both directions run on the same kind of random input, as unscrambling does not need
        // bytes that were scrambled before.
        ASSERT_TRUE(scramble ? x.Encrypt(viaClass.data(), length, variant) : x.Decrypt(viaClass.data(), length, variant));
        for (T_InstructionSet set : {kSse2, kAvx2, kAvx512, kAvx512Gfni}) {
            if (!IsAvailable(set)) continue;
            QByteArray viaSet = input;
            ASSERT_TRUE(TCryptoXOR32Sweeps::Run(set, scramble, viaSet.data(), length, key, variant));
            ASSERT_EQ(viaSet, viaClass) << "set " << set << " variant " << variant << " length " << length;
        }
    }
    char byte = 'a';
    // The sweeps refuse an unknown variant, and a null pointer with a length above 0, by
    // themselves, without relying on the class to check first.
    EXPECT_FALSE(TCryptoXOR32Sweeps::Run(kSse2, true, &byte, 1, 1, 15));
    EXPECT_FALSE(TCryptoXOR32Sweeps::Run(kSse2, true, nullptr, 1, 1, 0));
    EXPECT_EQ(byte, 'a');
}

// The key's per-variant bytes are made once per key: a new key, set on the same object or on
// a copy, must give that key's bytes and not the old key's.
TEST(CryptoXOR32, SetKeyRebuildsWhatTheOldKeyMade)
{
    std::mt19937 rng(5);
    const QByteArray plain = RandomBytes(rng, 777);
    for (int variant = 0; variant <= 14; ++variant) {
        const quint64 first = RandomKey(rng), second = RandomKey(rng);
        C_TCryptoXOR32 x(first);
        QByteArray a = plain;
        ASSERT_TRUE(x.Encrypt(a.data(), a.size(), variant));
        EXPECT_EQ(a, RefEncrypt(plain, first, variant));
        // Copied after the first Encrypt, so the copy takes over an object that has already worked
        // with the old key.
        C_TCryptoXOR32 copy = x;
        x.SetKey(second);
        EXPECT_EQ(x.GetKey(), second);
        QByteArray b = plain, c = plain;
        ASSERT_TRUE(x.Encrypt(b.data(), b.size(), variant));
        EXPECT_EQ(b, RefEncrypt(plain, second, variant)) << variant;
        ASSERT_TRUE(copy.Encrypt(c.data(), c.size(), variant));
        EXPECT_EQ(c, a) << "the copy keeps its own key";
        // Passing through key zero must leave nothing behind: after the next SetKey the copy has
        // to match x byte for byte.
        copy.SetKey(0);
        EXPECT_FALSE(copy.EncryptWithKey(c.data(), c.size()));
        copy.SetKey(second);
        QByteArray d = plain;
        ASSERT_TRUE(copy.Encrypt(d.data(), d.size(), variant));
        EXPECT_EQ(d, b);
    }
}

// Each variant's key bytes are made when a variant first needs them: one object that runs
// every variant, under one key and then another, must give each key's bytes every time.
TEST(CryptoXOR32, OneObjectThroughEveryVariantAndAKeyChange)
{
    std::mt19937 rng(8);
    const QByteArray plain = RandomBytes(rng, 300);
    const quint64 keys[] = {RandomKey(rng), RandomKey(rng)};
    C_TCryptoXOR32 x(keys[0]);
    for (quint64 key : keys) {
        // The first round sets the key the object already has, which must be harmless.
        x.SetKey(key);
        // All 15 variants once, out of order. Variant 14 comes second, when only pass 1 has been
        // needed, so it has to bring in the other three itself.
        for (int variant : {1, 14, 0, 5, 2, 9, 3, 13, 4, 6, 7, 8, 10, 11, 12}) {
            QByteArray buffer = plain;
            ASSERT_TRUE(x.Encrypt(buffer.data(), buffer.size(), variant));
            ASSERT_EQ(buffer, RefEncrypt(plain, key, variant)) << variant;
            ASSERT_TRUE(x.Decrypt(buffer.data(), buffer.size(), variant));
            ASSERT_EQ(buffer, plain) << variant;
        }
    }
}
