#pragma once
#include <QString>

class S_TMessage;

// Per-connection counts of the protocol messages sent and received, by type, with the
// first ones of each type and direction logged in full, a summary when the connection
// ends and the last round-trip probes. Callable from every connection thread.
class C_TMessageLogger
{
public:
    // Messages of one type and direction logged in full per connection; later ones are
    // only counted.
    static constexpr quint32 kLoggedMessages = 32;

    // Counts one message sent (received false) or received on the connection (an opaque
    // identity); the prefix is the connection's own log prefix. Null arguments are ignored.
    static void LogMessage(const void* connection, const QString& prefix, const S_TMessage* message, bool received);
    // Writes the connection's summary and forgets the connection.
    static void LogEndStatus(const void* connection, const QString& prefix);
    // The connection's last probe sent and received; "" when it has seen no probe.
    static QString GetRttText(const void* connection);

    C_TMessageLogger() = delete;
};
