/*
 * Holds one payload in a clear and an encrypted form, and makes the missing one when it is first
 * needed. Each setter supplies one form and drops the other; Prepare goes from clear to wire,
 * EnsureClear from wire to clear. Flags remember each outcome, failure included, so neither step
 * is repeated. The results sit in mutable members, so even the const methods change the object.
 */
#include "c_tmediapayload.h"

#include "c_taescipher.h"
#include "tlog.h"

#include <cstring>

namespace {
const C_TAESCipher* OrDefault(const C_TAESCipher* cipher)
{
    return cipher ? cipher : C_TAESCipher::GetDefault();
}
}  // namespace

C_TMediaPayload::C_TMediaPayload(const C_TMediaPayload& other)
{
    CopyFrom(other);
}

C_TMediaPayload& C_TMediaPayload::operator=(const C_TMediaPayload& other)
{
    // Copying onto itself would free the owned bytes before they are read.
    if (this != &other) CopyFrom(other);
    return *this;
}

void C_TMediaPayload::CopyFrom(const C_TMediaPayload& other)
{
    m_wire = other.m_wire;
    m_wireReady = other.m_wireReady;
    m_wireFailed = other.m_wireFailed;
    m_clearReady = other.m_clearReady;
    m_owned.reset();
    m_clear = nullptr;
    m_clearSize = 0;
    // Bytes the source only points at are duplicated too, so the copy does not depend on the
    // engine's buffer. A source not decrypted yet passes on just its wire form, which the copy
    // decrypts itself.
    if (other.m_clearReady && other.m_clear && other.m_clearSize > 0) {
        m_owned.reset(new char[other.m_clearSize]);
        std::memcpy(m_owned.get(), other.m_clear, other.m_clearSize);
        m_clear = m_owned.get();
        m_clearSize = other.m_clearSize;
    }
}

void C_TMediaPayload::SetClear(const char* data, quint16 length)
{
    m_owned.reset();
    m_clear = length > 0 ? data : nullptr;
    m_clearSize = m_clear ? length : 0;
    m_clearReady = true;
    m_wire.clear();
    m_wireReady = false;
    m_wireFailed = false;
}

void C_TMediaPayload::SetClearCopy(const char* data, quint16 length)
{
    // Leaves a valid empty payload for null or empty input. It also frees the bytes owned so far,
    // so data must not point into them.
    SetClear(nullptr, 0);
    if (!data || length == 0) return;
    m_owned.reset(new char[length]);
    std::memcpy(m_owned.get(), data, length);
    m_clear = m_owned.get();
    m_clearSize = length;
}

void C_TMediaPayload::SetReceived(const QByteArray& wire)
{
    m_owned.reset();
    m_clear = nullptr;
    m_clearSize = 0;
    m_clearReady = false;
    m_wire = wire;
    m_wireReady = true;
    m_wireFailed = false;
}

bool C_TMediaPayload::Prepare(const C_TAESCipher* cipher, const char* owner, const char* step) const
{
    if (m_wireReady) return true;
    if (m_wireFailed) return false;
    QByteArray wire;
    if (!OrDefault(cipher)->Encrypt(m_clearReady ? m_clear : nullptr, m_clearReady ? m_clearSize : 0, wire)) {
        // Never sent in the clear or half-encrypted: the frame writer refuses the message.
        m_wire.clear();
        m_wireFailed = true;
        TLOG_ERROR(QLatin1String(owner) + QStringLiteral("::") + QLatin1String(step)
                   + QStringLiteral(" payload encryption failed"));
        return false;
    }
    m_wire = wire;
    m_wireReady = true;
    return true;
}

void C_TMediaPayload::EnsureClear(const C_TAESCipher* cipher) const
{
    if (m_clearReady) return;
    // Set before decrypting, so a failure is final: later calls give null and 0, even with another
    // cipher, until a setter runs.
    m_clearReady = true;
    if (m_wire.isEmpty()) return;
    char* buffer = nullptr;
    int length = 0;
    // The size is kept in 16 bits, so 65535 bytes are accepted and 65536 refused.
    if (!OrDefault(cipher)->Decrypt(m_wire, buffer, length) || length <= 0 || length > 0xFFFF) {
        delete[] buffer;
        return;
    }
    m_owned.reset(buffer);
    m_clear = buffer;
    m_clearSize = quint16(length);
}

const char* C_TMediaPayload::Clear(const C_TAESCipher* cipher) const
{
    EnsureClear(cipher);
    return m_clear;
}

quint16 C_TMediaPayload::ClearSize(const C_TAESCipher* cipher) const
{
    EnsureClear(cipher);
    return m_clearSize;
}
