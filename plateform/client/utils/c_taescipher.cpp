#include "c_taescipher.h"

#include "tdeployment.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>

static_assert(sizeof(TDeployment::kAesIv) == CryptoPP::AES::BLOCKSIZE, "the IV is one AES block");

namespace {
constexpr int kBlock = CryptoPP::AES::BLOCKSIZE;
// Room for the padding block on top of the largest input.
constexpr int kMaxInput = std::numeric_limits<int>::max() - 2 * kBlock;

const CryptoPP::byte* AsBytes(const char* p)
{
    return reinterpret_cast<const CryptoPP::byte*>(p);
}
CryptoPP::byte* AsBytes(char* p)
{
    return reinterpret_cast<CryptoPP::byte*>(p);
}

bool IsAesKeyLength(int length)
{
    return length == 16 || length == 24 || length == 32;
}
}  // namespace

C_TAESCipher* C_TAESCipher::GetDefault()
{
    static C_TAESCipher instance;
    return &instance;
}

void C_TAESCipher::SetKey(const QString& hexKey)
{
    m_keyLength = int(hexKey.size() / 2);
    m_key = QByteArray::fromHex(hexKey.toLatin1());
    if (m_key.isEmpty()) m_keyLength = 0;
    // A text with stray characters decodes to fewer bytes than its length claims, and other
    // sizes are no AES key: every step under such a key fails.
    m_scheduled = m_keyLength != 0 && m_key.size() == m_keyLength && IsAesKeyLength(m_keyLength);
    if (!m_scheduled) return;
    m_encryption.SetKey(AsBytes(m_key.constData()), size_t(m_keyLength));
    m_decryption.SetKey(AsBytes(m_key.constData()), size_t(m_keyLength));
}

int C_TAESCipher::EncryptedLength(int length) const
{
    return m_keyLength == 0 ? length : (length / kBlock + 1) * kBlock;
}

bool C_TAESCipher::Encrypt(const char* source, int length, QByteArray& out) const
{
    if (length < 0 || length > kMaxInput || (length > 0 && source == nullptr)) return false;
    if (m_keyLength == 0) {
        out = QByteArray(source, length);
        return true;
    }
    if (!IsScheduled()) return false;
    out.resize(EncryptedLength(length));
    return EncryptTo(source, length, out.data());
}

bool C_TAESCipher::EncryptTo(const char* source, int length, char* out) const
{
    if (length < 0 || length > kMaxInput || (length > 0 && source == nullptr) || out == nullptr) return false;
    if (m_keyLength == 0) {
        if (length > 0 && out != source) std::memmove(out, source, size_t(length));
        return true;
    }
    if (!IsScheduled()) return false;
    // PKCS #7: 1 to 16 bytes, each holding their count.
    const int padded = EncryptedLength(length);
    if (out != source && length > 0) std::memmove(out, source, size_t(length));
    std::memset(out + length, padded - length, size_t(padded - length));
    // CBC: each block XOR-ed with the previous ciphertext block (the IV for the first) before
    // it is enciphered; the block calls are the cipher's own, in place on out.
    CryptoPP::byte* blocks = AsBytes(out);
    using CryptoPP::BlockTransformation;
    m_encryption.AdvancedProcessBlocks(blocks, TDeployment::kAesIv, blocks, kBlock, BlockTransformation::BT_XorInput);
    if (padded > kBlock)
        m_encryption.AdvancedProcessBlocks(blocks + kBlock, blocks, blocks + kBlock, size_t(padded - kBlock),
                                           BlockTransformation::BT_XorInput);
    return true;
}

bool C_TAESCipher::Decrypt(const QByteArray& bytes, char*& buffer, int& length) const
{
    buffer = nullptr;
    length = 0;
    if (m_keyLength == 0) {
        buffer = new char[size_t(bytes.size())];
        if (!bytes.isEmpty()) std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        length = bytes.size();
        return true;
    }
    if (!IsScheduled() || bytes.isEmpty() || bytes.size() % kBlock != 0) return false;
    // The plain text is never longer than the cipher text.
    std::unique_ptr<char[]> plain(new char[size_t(bytes.size())]);
    if (!DecryptTo(bytes.constData(), bytes.size(), plain.get(), length)) return false;
    buffer = plain.release();
    return true;
}

bool C_TAESCipher::DecryptTo(const char* source, int length, char* out, int& plainLength) const
{
    plainLength = 0;
    if (length < 0 || (length > 0 && (source == nullptr || out == nullptr))) return false;
    if (m_keyLength == 0) {
        if (length > 0 && out != source) std::memmove(out, source, size_t(length));
        plainLength = length;
        return true;
    }
    if (!IsScheduled() || length == 0 || length % kBlock != 0) return false;
    // Each plaintext block is the deciphered block XOR the previous ciphertext block.
    const CryptoPP::byte* in = AsBytes(source);
    CryptoPP::byte* plain = AsBytes(out);
    using CryptoPP::BlockTransformation;
    if (length > kBlock) {
        // From the back, so that in place each block's predecessor is still ciphertext; the
        // first block, which only the IV precedes, last.
        m_decryption.AdvancedProcessBlocks(in + kBlock, in, plain + kBlock, size_t(length - kBlock),
                                           BlockTransformation::BT_ReverseDirection |
                                               BlockTransformation::BT_AllowParallel);
    }
    m_decryption.ProcessAndXorBlock(in, TDeployment::kAesIv, plain);
    // PKCS #7: the last byte counts 1 to 16 padding bytes, each holding that count.
    const int pad = plain[length - 1];
    if (pad < 1 || pad > kBlock) return false;
    for (int i = length - pad; i < length - 1; ++i)
        if (plain[i] != pad) return false;
    plainLength = length - pad;
    return true;
}

bool C_TAESCipher::TakeBuffer(QByteArray& out, char* buffer, int length, bool flag)
{
    out = (buffer != nullptr && length > 0) ? QByteArray(buffer, length) : QByteArray();
    delete[] buffer;
    return flag;
}
