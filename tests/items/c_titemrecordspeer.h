#pragma once
// The peers' own item codec (peers.item_records, tests/peers) run as a child process: a batch
// of operations in, one JSON answer per operation out. Offline and bounded in time.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

#include "tpeerprocess.h"

#include <gtest/gtest.h>

class C_TItemRecordsPeer
{
public:
    // (operation, input) pairs; an input is a hexadecimal text or JSON fields.
    using T_Requests = QList<QPair<QString, QJsonValue>>;

    // The answers in order: {"ok": true, "output": ...} or {"ok": false, "error": ...}.
    // Empty when the tool could not run.
    static QList<QJsonObject> Run(const T_Requests& requests)
    {
        QByteArray input;
        for (const auto& request : requests) {
            QJsonObject line{{QStringLiteral("op"), request.first}, {QStringLiteral("input"), request.second}};
            input += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
        }
        QProcess tool;
        QString error;
        if (!TPeerProcess::StartPeer(tool, QStringLiteral("item_records"), {QStringLiteral("batch")}, 30000, error)) {
            ADD_FAILURE() << "peers.item_records did not start: " << error.toStdString();
            return {};
        }
        tool.write(input);
        tool.closeWriteChannel();
        if (!tool.waitForFinished(120000) || tool.exitCode() != 0) {
            ADD_FAILURE() << "peers.item_records failed (its errors are above)";
            TPeerProcess::Finish(tool);
            return {};
        }
        QList<QJsonObject> answers;
        for (const QByteArray& line : tool.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty()) answers << QJsonDocument::fromJson(line).object();
        EXPECT_EQ(answers.size(), requests.size());
        return answers;
    }

    static QJsonObject One(const QString& op, const QJsonValue& input)
    {
        const QList<QJsonObject> answers = Run({{op, input}});
        return answers.isEmpty() ? QJsonObject() : answers.first();
    }

    static QString Hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex()); }
    static QByteArray Bytes(const QJsonValue& hex) { return QByteArray::fromHex(hex.toString().toLatin1()); }
};
