// codec_probe: the client's codec behind a command line, for the cross-check with the
// Python peer codec (tests/peers/crosscheck.py). It reads and writes only the files named
// on its command line; the log stays in memory.
//
//   codec_probe encode CASES.json OUT.json
//   codec_probe decode FRAMES.json OUT.json
//   codec_probe stream STREAM.bin KEYHEX CHUNKSEED OUT.json   (KEYHEX "" or "-": no key)
//   codec_probe codes OUT.json
//
// Value forms everywhere: 64-bit integers (sender, u64/i64 fields) as decimal strings,
// byte arrays and frames as hex text (lower case on output), texts as JSON strings,
// other integers and booleans as JSON values. A key is hex text, "" for no key.
// Log lines are the lines the read or write logged, without their time stamp and line
// ending: "<ERROR> S_TMessage::ReadFromByte() Unknown ID : 58".
//
// encode: CASES.json is an array of cases, or {"cases": [...]}. A case:
//   {"label": "44 connect", "code": 44, "sender": "72623859790382856", "selector": 16,
//    "key": "", "fields": {"session_id": "72623859790382856", "slot_id": 5, ...}}
// Each case makes the code's message, sets the header's sender and selector (a missing
// selector keeps the random one), gives it a cipher context with the key, sets the fields
// (a missing field keeps its default) and writes the frame. OUT.json:
//   {"results": [{"label": ..., "frame": "<hex>", "size": GetSize, "log": [...]}, ...]}
// in case order; a case that cannot be built gives {"label", "error": reason, "log"}, and
// one whose frame ToByte refuses also has "refused": true.
//
// decode: FRAMES.json is an array of entries, or {"frames": [...]}. An entry:
//   {"label": ..., "frame": "<hex>", "key": "", "reads": 1}
// The hex bytes form one receive buffer, read with ReadFromByte under the key's context
// up to "reads" times (default 1), stopping early on result 2 or an empty buffer. OUT.json:
//   {"results": [{"label": ..., "steps": [step, ...]}, ...]}
//   step: {"result": 0-3, "rest": "<hex of the buffer after the call>", "log": [...],
//          "message": null or message}
//   message: {"code", "sender", "selector", "size": GetSize, "received_length",
//             "fields": {...}}; "fields" is null, with "error", for a code without a
//             converter. Media buffers report their clear payload as decrypted with the
//             entry's key.
// An entry that cannot be used (bad hex) gives {"label", "error": reason}.
//
// stream: STREAM.bin holds frames back to back. They are appended to one receive buffer
// in chunks of 1 to 7 bytes (sizes drawn from a generator seeded with CHUNKSEED); after
// each chunk ReadFromByte runs until it gives 2 or the buffer is empty. OUT.json:
//   {"chunks": n, "waits": number of results 2, "results": [every other result, in order],
//    "left": [bytes in the buffer after each of those reads], "messages": [message, ...]
//    (the messages read, in order), "rest": "<hex left at the end>", "log": [...]}
//
// codes: OUT.json = {"factory": [codes CreateMessage makes, of 0-65535],
//                    "converters": [codes with a field converter]}.
//
// Exit status: 0 when the output was written (whatever the cases gave), 2 on a usage,
// input or output error.
#include "codecprobe.h"

#include "c_taescipher.h"
#include "c_tlogfile.h"
#include "c_ttestclock.h"
#include "s_tmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Time moves only when the probe moves it: each read starts after a quiet spell, so the
// log's error throttle never swallows a line that the cross-check compares.
C_TTestClock* g_clock = nullptr;
constexpr qint64 kQuietMs = 60 * 1000;

void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // The log echoes every line as debug output; the probe reports them in its JSON.
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

int Fail(const QString& text)
{
    std::fprintf(stderr, "codec_probe: %s\n", text.toLocal8Bit().constData());
    return 2;
}

bool ReadFile(const QString& path, QByteArray& out, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    out = file.readAll();
    return true;
}

bool WriteJson(const QString& path, const QJsonObject& object, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (file.write(bytes) != bytes.size()) {
        error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

// The entries of a JSON file holding an array, or an object with that array under key.
bool ReadEntries(const QString& path, const QString& key, QJsonArray& out, QString& error)
{
    QByteArray bytes;
    if (!ReadFile(path, bytes, error)) return false;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = path + QStringLiteral(": ") + parse.errorString();
        return false;
    }
    if (doc.isArray()) {
        out = doc.array();
        return true;
    }
    if (doc.isObject() && doc.object().value(key).isArray()) {
        out = doc.object().value(key).toArray();
        return true;
    }
    error = path + QStringLiteral(": neither an array nor an object with \"") + key + QStringLiteral("\"");
    return false;
}

// The log lines since the last call, without time stamp and line ending.
QJsonArray TakeLogLines()
{
    static const QRegularExpression stamp(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3} "));
    QJsonArray out;
    C_TLogFile* log = C_TLogFile::GetInstance();
    if (!log) return out;
    for (QString line : log->TakePendingLines()) {
        line.remove(stamp);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        out.append(line);
    }
    return out;
}

// Starts an operation whose log lines are reported: drop what came before, let the
// error throttle's quiet spell pass.
void BeginLogged()
{
    TakeLogLines();
    if (g_clock) g_clock->Advance(kQuietMs);
}

bool HexBytes(const QJsonValue& value, QByteArray& out)
{
    if (!value.isString()) return false;
    const QString text = value.toString();
    if (text.size() % 2 != 0) return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    out = QByteArray::fromHex(text.toLatin1());
    return true;
}

// A cipher context for a key text; null for "" (the keyless default is then used).
std::unique_ptr<C_TAESCipher> MakeCipher(const QString& key)
{
    if (key.isEmpty()) return nullptr;
    auto cipher = std::make_unique<C_TAESCipher>();
    cipher->SetKey(key);
    return cipher;
}

QJsonObject MessageToJson(const S_TMessage& message)
{
    QJsonObject out;
    out.insert(QStringLiteral("code"), int(message.GetType()));
    out.insert(QStringLiteral("sender"), Probe::U64(message.m_senderId));
    out.insert(QStringLiteral("selector"), int(message.m_cipherSelector));
    out.insert(QStringLiteral("size"), qint64(message.GetSize()));
    out.insert(QStringLiteral("received_length"), qint64(message.m_receivedLength));
    if (const S_TProbeCodec* codec = FindProbeCodec(message.GetType())) {
        out.insert(QStringLiteral("fields"), codec->toFields(message));
    } else {
        out.insert(QStringLiteral("fields"), QJsonValue());
        out.insert(QStringLiteral("error"), QStringLiteral("no converter for code %1").arg(message.GetType()));
    }
    return out;
}

// ---- encode

QJsonObject EncodeCase(const QJsonObject& c)
{
    QJsonObject out;
    out.insert(QStringLiteral("label"), c.value(QStringLiteral("label")));
    auto error = [&out](const QString& reason) {
        out.insert(QStringLiteral("error"), reason);
        out.insert(QStringLiteral("log"), TakeLogLines());
        return out;
    };
    BeginLogged();

    const QJsonValue codeValue = c.value(QStringLiteral("code"));
    const double codeNumber = codeValue.toDouble(-1);
    if (!codeValue.isDouble() || codeNumber < 0 || codeNumber > 65535 || codeNumber != int(codeNumber))
        return error(QStringLiteral("bad code"));
    const quint16 code = quint16(codeNumber);
    std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(code));
    if (!message) return error(QStringLiteral("no message class for code %1").arg(code));
    const S_TProbeCodec* codec = FindProbeCodec(code);
    if (!codec) return error(QStringLiteral("no converter for code %1").arg(code));

    QString reason;
    if (!Probe::U64(c, "sender", message->m_senderId, &reason)
        || !Probe::U16(c, "selector", message->m_cipherSelector, &reason))
        return error(reason);
    const QJsonValue key = c.value(QStringLiteral("key"));
    if (!key.isUndefined() && !key.isString()) return error(QStringLiteral("key: not a text"));
    const std::unique_ptr<C_TAESCipher> cipher = MakeCipher(key.toString());
    if (cipher) message->m_cipher = cipher.get();

    const QJsonValue fieldsValue = c.value(QStringLiteral("fields"));
    if (!fieldsValue.isUndefined() && !fieldsValue.isObject()) return error(QStringLiteral("fields: not an object"));
    const QJsonObject fields = fieldsValue.toObject();
    if (!codec->fromFields(fields, *message, &reason))
        return error(reason.isEmpty() ? QStringLiteral("fields not accepted") : reason);

    const QByteArray frame = S_TMessage::ToByte(message.get());
    if (frame.isEmpty()) {
        out.insert(QStringLiteral("refused"), true);
        return error(QStringLiteral("ToByte refused the message"));
    }
    // A name the converter does not know would otherwise pass unnoticed as a default.
    const QJsonObject known = codec->toFields(*message);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (!known.contains(it.key())) return error(QStringLiteral("unknown field ") + it.key());
    }
    out.insert(QStringLiteral("frame"), QString::fromLatin1(frame.toHex()));
    out.insert(QStringLiteral("size"), qint64(message->GetSize()));
    out.insert(QStringLiteral("log"), TakeLogLines());
    return out;
}

int Encode(const QString& in, const QString& outPath)
{
    QString error;
    QJsonArray cases;
    if (!ReadEntries(in, QStringLiteral("cases"), cases, error)) return Fail(error);
    QJsonArray results;
    for (const QJsonValue& c : cases) {
        if (!c.isObject()) {
            results.append(QJsonObject{{QStringLiteral("error"), QStringLiteral("case is not an object")}});
            continue;
        }
        results.append(EncodeCase(c.toObject()));
    }
    if (!WriteJson(outPath, QJsonObject{{QStringLiteral("results"), results}}, error)) return Fail(error);
    return 0;
}

// ---- decode

QJsonObject DecodeEntry(const QJsonObject& entry)
{
    QJsonObject out;
    out.insert(QStringLiteral("label"), entry.value(QStringLiteral("label")));
    QByteArray buffer;
    if (!HexBytes(entry.value(QStringLiteral("frame")), buffer)) {
        out.insert(QStringLiteral("error"), QStringLiteral("frame: not hex text"));
        return out;
    }
    const QJsonValue key = entry.value(QStringLiteral("key"));
    if (!key.isUndefined() && !key.isString()) {
        out.insert(QStringLiteral("error"), QStringLiteral("key: not a text"));
        return out;
    }
    const int reads = qMax(1, entry.value(QStringLiteral("reads")).toInt(1));
    // Outlives every message read with it: media buffers decrypt on first request.
    const std::unique_ptr<C_TAESCipher> cipher = MakeCipher(key.toString());

    QJsonArray steps;
    for (int i = 0; i < reads; ++i) {
        BeginLogged();
        S_TMessage* message = nullptr;
        const int result = S_TMessage::ReadFromByte(buffer, message, cipher.get());
        const std::unique_ptr<S_TMessage> owner(message);
        QJsonObject step;
        step.insert(QStringLiteral("result"), result);
        step.insert(QStringLiteral("rest"), QString::fromLatin1(buffer.toHex()));
        step.insert(QStringLiteral("message"), message ? QJsonValue(MessageToJson(*message)) : QJsonValue());
        step.insert(QStringLiteral("log"), TakeLogLines());
        steps.append(step);
        if (result == S_TMessage::kReadWait || buffer.isEmpty()) break;
    }
    out.insert(QStringLiteral("steps"), steps);
    return out;
}

int Decode(const QString& in, const QString& outPath)
{
    QString error;
    QJsonArray entries;
    if (!ReadEntries(in, QStringLiteral("frames"), entries, error)) return Fail(error);
    QJsonArray results;
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject()) {
            results.append(QJsonObject{{QStringLiteral("error"), QStringLiteral("entry is not an object")}});
            continue;
        }
        results.append(DecodeEntry(entry.toObject()));
    }
    if (!WriteJson(outPath, QJsonObject{{QStringLiteral("results"), results}}, error)) return Fail(error);
    return 0;
}

// ---- stream

int Stream(const QString& path, const QString& key, const QString& seedText, const QString& outPath)
{
    QString error;
    QByteArray stream;
    if (!ReadFile(path, stream, error)) return Fail(error);
    bool ok = false;
    const quint32 seed = seedText.toUInt(&ok, 10);
    if (!ok) return Fail(QStringLiteral("CHUNKSEED must be a decimal number"));
    // "-" stands for no key where an empty argument is awkward to pass.
    const std::unique_ptr<C_TAESCipher> cipher = MakeCipher(key == QLatin1String("-") ? QString() : key);

    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> chunkSize(1, 7);
    QByteArray buffer;
    QJsonArray results;
    QJsonArray left;
    QJsonArray messages;
    QJsonArray log;
    int chunks = 0;
    int waits = 0;
    BeginLogged();
    for (int at = 0; at < stream.size();) {
        const int n = qMin(chunkSize(generator), int(stream.size()) - at);
        buffer.append(stream.constData() + at, n);
        at += n;
        ++chunks;
        while (!buffer.isEmpty()) {
            S_TMessage* message = nullptr;
            const int result = S_TMessage::ReadFromByte(buffer, message, cipher.get());
            const std::unique_ptr<S_TMessage> owner(message);
            if (result == S_TMessage::kReadWait) {
                ++waits;
                break;
            }
            results.append(result);
            left.append(int(buffer.size()));
            if (message) messages.append(MessageToJson(*message));
        }
        for (const QJsonValue& line : TakeLogLines()) log.append(line);
    }
    QJsonObject out{{QStringLiteral("chunks"), chunks},
                    {QStringLiteral("waits"), waits},
                    {QStringLiteral("results"), results},
                    {QStringLiteral("left"), left},
                    {QStringLiteral("messages"), messages},
                    {QStringLiteral("rest"), QString::fromLatin1(buffer.toHex())},
                    {QStringLiteral("log"), log}};
    if (!WriteJson(outPath, out, error)) return Fail(error);
    return 0;
}

// ---- codes

int Codes(const QString& outPath)
{
    QJsonArray factory;
    QJsonArray converters;
    for (int code = 0; code <= 0xFFFF; ++code) {
        const std::unique_ptr<S_TMessage> message(S_TMessage::CreateMessage(quint16(code)));
        if (message) factory.append(code);
        if (FindProbeCodec(quint16(code))) converters.append(code);
    }
    QString error;
    if (!WriteJson(outPath, QJsonObject{{QStringLiteral("factory"), factory}, {QStringLiteral("converters"), converters}},
                   error))
        return Fail(error);
    return 0;
}

int Usage()
{
    return Fail(QStringLiteral("usage: codec_probe encode CASES.json OUT.json | decode FRAMES.json OUT.json | "
                               "stream STREAM.bin KEYHEX CHUNKSEED OUT.json | codes OUT.json"));
}

}  // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietHandler);
    QCoreApplication app(argc, argv);
    C_TScopedTestClock clock;
    g_clock = &*clock;

    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) return Usage();
    const QString command = args.at(1);
    int status = 0;
    if (command == QLatin1String("encode") && args.size() == 4)
        status = Encode(args.at(2), args.at(3));
    else if (command == QLatin1String("decode") && args.size() == 4)
        status = Decode(args.at(2), args.at(3));
    else if (command == QLatin1String("stream") && args.size() == 6)
        status = Stream(args.at(2), args.at(3), args.at(4), args.at(5));
    else if (command == QLatin1String("codes") && args.size() == 3)
        status = Codes(args.at(2));
    else
        status = Usage();
    g_clock = nullptr;
    return status;
}
