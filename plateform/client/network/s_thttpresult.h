#pragma once
#include <QByteArray>
#include <QString>

struct cJSON;

// The outcome of one back-end request: the result code, the parsed JSON answer or the raw
// bytes. The caller of ExecRequest owns it. Both constructors apply the result rule to the
// code they get:
// - 0 (no status) becomes 1;
// - 0, 1, 2 and 501, while the network reports full access, mark the current API host failed
//   and make the network check run again now;
// - 200 and 201 become 0; every other code stays as it is.
class s_THttpResult
{
public:
    // The body parsed as JSON; no tree when it is empty or not JSON.
    s_THttpResult(int code, const QString& body);
    // The bytes kept as they are, no tree.
    s_THttpResult(int code, const QByteArray& bytes);
    ~s_THttpResult();
    s_THttpResult(const s_THttpResult&) = delete;
    s_THttpResult& operator=(const s_THttpResult&) = delete;

    int GetCode() const { return m_code; }
    // Owned by the result.
    const cJSON* GetJSON() const { return m_json; }
    QByteArray GetBytes() const { return m_bytes; }

    // The code after the rule, with its side effects.
    static int ApplyResultRule(int code);

private:
    int m_code = 0;
    cJSON* m_json = nullptr;  // owned
    QByteArray m_bytes;
};
