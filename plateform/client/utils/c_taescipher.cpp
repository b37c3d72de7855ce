#include "c_taescipher.h"

#include "tdeployment.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <cstring>
#include <exception>
#include <limits>
#include <memory>

static_assert(sizeof(TDeployment::kAesIv) == CryptoPP::AES::BLOCKSIZE, "the IV is one AES block");

namespace {
// Room for the padding block on top of the largest input.
constexpr int kMaxInput = std::numeric_limits<int>::max() - 2 * CryptoPP::AES::BLOCKSIZE;

const CryptoPP::byte* AsBytes(const char* p)
{
    return reinterpret_cast<const CryptoPP::byte*>(p);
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
}

bool C_TAESCipher::Encrypt(const char* source, int length, QByteArray& out) const
{
    if (length < 0 || length > kMaxInput || (length > 0 && source == nullptr)) return false;
    if (m_keyLength == 0) {
        out = QByteArray(source, length);
        return true;
    }
    // A text with stray characters decodes to fewer bytes than its length claims: refuse
    // it rather than read past the key.
    if (m_key.size() != m_keyLength) return false;
    try {
        // No cipher state outlives the call, so concurrent callers never share one.
        CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption cipher;
        cipher.SetKeyWithIV(AsBytes(m_key.constData()), size_t(m_keyLength), TDeployment::kAesIv,
                            sizeof(TDeployment::kAesIv));
        const int padded = (length / CryptoPP::AES::BLOCKSIZE + 1) * CryptoPP::AES::BLOCKSIZE;
        out.resize(padded);
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(out.data()), size_t(padded));
        CryptoPP::StreamTransformationFilter filter(cipher, sink);  // owns the sink
        filter.Put(AsBytes(source), size_t(length));
        filter.MessageEnd();
        out.resize(int(sink->TotalPutLength()));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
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
    if (m_key.size() != m_keyLength) return false;
    try {
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption cipher;
        cipher.SetKeyWithIV(AsBytes(m_key.constData()), size_t(m_keyLength), TDeployment::kAesIv,
                            sizeof(TDeployment::kAesIv));
        // The plain text is never longer than the cipher text.
        std::unique_ptr<char[]> plain(new char[size_t(bytes.size())]);
        auto* sink = new CryptoPP::ArraySink(reinterpret_cast<CryptoPP::byte*>(plain.get()), size_t(bytes.size()));
        CryptoPP::StreamTransformationFilter filter(cipher, sink);  // owns the sink
        filter.Put(AsBytes(bytes.constData()), size_t(bytes.size()));
        filter.MessageEnd();
        length = int(sink->TotalPutLength());
        buffer = plain.release();
        return true;
    } catch (const CryptoPP::Exception&) {
    } catch (const std::exception&) {
    }
    buffer = nullptr;
    length = 0;
    return false;
}

bool C_TAESCipher::TakeBuffer(QByteArray& out, char* buffer, int length, bool flag)
{
    out = (buffer != nullptr && length > 0) ? QByteArray(buffer, length) : QByteArray();
    delete[] buffer;
    return flag;
}
