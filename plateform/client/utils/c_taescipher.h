#pragma once
#include <QByteArray>
#include <QString>

#include <cryptopp/aes.h>

// AES-CBC with PKCS #7 padding under the deployment's fixed initialisation vector, keyed
// with the session key the back end hands out. Without a key it passes data through.
// The key schedules (one per direction) are built by SetKey and only read by Encrypt and
// Decrypt, which keep their chaining state on the stack: one context may serve several
// threads at once; SetKey runs before frames are exchanged, or under the lock of whoever
// encrypts with the context.
class C_TAESCipher
{
public:
    C_TAESCipher() = default;

    // The program-wide context without a key, which new protocol messages point to.
    static C_TAESCipher* GetDefault();

    // Hexadecimal text; an empty text, or one without any hexadecimal digit, leaves the
    // context in pass-through.
    void SetKey(const QString& hexKey);
    // Key length in bytes; 0 means pass-through.
    int GetKeyLength() const { return m_keyLength; }

    // The ciphertext length of a plaintext of that length: the next multiple of 16 above it
    // (the length itself in pass-through).
    int EncryptedLength(int length) const;

    // out = the AES-CBC ciphertext of source[0..length) (or a copy without a key).
    // False for a key that is not 16, 24 or 32 bytes, or any cipher error; out is then undefined.
    bool Encrypt(const char* source, int length, QByteArray& out) const;
    // The same into out, which holds EncryptedLength(length) bytes; out may be source (the
    // padding then goes into the bytes after the plaintext).
    bool EncryptTo(const char* source, int length, char* out) const;
    // On success buffer is a new[] array of length bytes owned by the caller (free it with
    // delete[] or hand it to TakeBuffer). On failure (wrong key, bad padding, length not a
    // multiple of 16) buffer is null, length 0, and the result false.
    bool Decrypt(const QByteArray& bytes, char*& buffer, int& length) const;
    // The same into out, which holds length bytes and may be source; plainLength receives
    // the plaintext's length (0 on failure).
    bool DecryptTo(const char* source, int length, char* out, int& plainLength) const;
    // Copies a buffer returned by Decrypt into out, frees it and returns flag.
    static bool TakeBuffer(QByteArray& out, char* buffer, int length, bool flag);

private:
    // A key of an AES size whose text decoded whole: the schedules are built.
    bool IsScheduled() const { return m_scheduled; }

    QByteArray m_key;
    int m_keyLength = 0;
    bool m_scheduled = false;
    CryptoPP::AES::Encryption m_encryption;
    CryptoPP::AES::Decryption m_decryption;
};
