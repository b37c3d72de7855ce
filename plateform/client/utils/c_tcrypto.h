#pragma once
#include <QByteArray>

// The envelope of the configuration files: the text interleaved with random filler,
// scrambled once with a random inner key carried (masked) in the envelope and once
// with the deployment's configuration key. Stateless; works only on the buffers given.
class C_TCrypto
{
public:
    // The envelope of data: 2n + 13 bytes for n data bytes. The caller writes the format
    // version byte (2) and then the envelope. Empty only for a text too large to envelope.
    static QByteArray Crypt(const QByteArray& data);
    // bytes: the whole stored file, version byte included; descrambled in place. The
    // plain bytes (the text, then the envelope's trailing byte) are appended to text.
    // False for fewer than 13 bytes, a version other than 1 or 2, or an inner key that
    // cannot be used (0, or variant 15).
    static bool Decrypt(char* bytes, int length, QByteArray& text);

    static constexpr int kHeaderSize = 12;  // mask and masked inner key
};
