#pragma once
#include "tcryptoxor32sweeps.h"
#include "tdeployment.h"

#include <QtGlobal>

// The program's byte scrambler: a chained XOR, in place, driven by a 64-bit key and a
// variant 0-14. It hides every frame on the wire and the configuration envelope, so
// its output must match every peer of the deployment bit for bit.
// Held by value on the caller's stack; nothing derives from it, hence final and no
// virtual destructor.
class C_TCryptoXOR32 final
{
public:
    explicit C_TCryptoXOR32(quint64 key = 0) : m_key(key) {}

    // Slot order matters to code that mirrors this table: keep these four first and in this order.
    // With the key's own variant (its low 4 bits); false when the key is 0.
    virtual bool EncryptWithKey(char* buffer, int length);
    virtual bool DecryptWithKey(char* buffer, int length);
    // Only the low 8 bits of the variant count; false (logged, buffer unchanged) outside 0-14.
    virtual bool Encrypt(char* buffer, int length, int variant);
    virtual bool Decrypt(char* buffer, int length, int variant);

    void SetKey(quint64 key)
    {
        m_key = key;
        m_scheduled = false;
    }
    quint64 GetKey() const { return m_key; }
    // The variant last used by EncryptWithKey.
    quint8 GetVariant() const { return m_variant; }

    // Selector repeated in the four 16-bit lanes, low 4 bits cleared, mixed with the
    // deployment's constant; the low 4 bits then carry (selector mod 16) mod 15.
    // Inline: every frame makes one.
    static quint64 KeyFromSelector(quint16 selector)
    {
        quint64 key = quint64(selector) * 0x0001000100010001ULL;
        key &= ~quint64(0xF);
        key ^= TDeployment::kMixingConstant;
        key += quint64((selector & 0xF) % 15);
        return key;
    }

private:
    // The key's bytes in the order each base variant of the mask takes them, made for the
    // first frame of 32 bytes or more under a key (shorter ones make their own).
    void Schedule();
    template <bool Scramble>
    bool Run(char* buffer, int length, int variant);
    template <bool Scramble>
    bool Checked(char* buffer, int length, int variant);

    quint64 m_key = 0;
    quint8 m_variant = 0;
    friend bool TCryptoXOR32Sweeps::Run(TCryptoXOR32Sweeps::T_InstructionSet, bool, char*, int, quint64, int);

    quint64 m_keyWords[4] = {};  // m_key per base variant, valid once m_scheduled
    bool m_scheduled = false;   // cleared by every new key
};
