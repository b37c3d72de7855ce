// The contact connection's reading and the chat files it leads to, each against a reference
// in the same rounds:
// - Update over a backlog of CHAT_MESSAGE frames handed to the connection's reader (every
//   frame dispatched, its line kept and written), against S_TMessage::ReadFromByte alone over
//   the same bytes ("x_read"), at 100, 1000 and 10,000 queued frames: the cost per frame
//   ("us_per_frame") stays flat when the kept buffer is read by offset and trimmed once;
// - LoadHistory of 10,000 and 100,000 lines in 24 month files, against cJSON_Parse and
//   cJSON_Delete of the same files ("x_parse"), with the heap the loaded history holds
//   ("heap_bytes", mallinfo2) beside the files' size ("file_bytes");
// - the room chat's Save of the newest 1000 of 10,000 lines, against a QSaveFile write of the
//   bytes it writes ("x_savefile").
#include "benchcontroller.h"
#include "benchsupport.h"
#include "c_tchathistory.h"
#include "c_tchatinstance.h"
#include "c_tchatline.h"
#include "c_tchatmanager.h"
#include "c_tcontactserver.h"
#include "c_tmain.h"
#include "c_tnetworkclientfeed.h"
#include "c_troomchat.h"
#include "s_tcontactmessage.h"
#include "s_tmessage.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

#include <malloc.h>

namespace {

using S_Setup = BenchSupport::S_TController;

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// One private line from the contact to the own id, framed as the server sends it (the
// program's own scrambler: the connection has no key here).
QByteArray ChatFrame(quint64 from, quint64 own, int n)
{
    S_TContactMessage message;
    message.m_owner = from;
    message.m_chat = 900;
    message.m_time = quint64(QDateTime::currentMSecsSinceEpoch());
    message.m_members = {from, own};
    message.m_text = QStringLiteral("ligne %1 ").arg(n) + QString(60, QLatin1Char('t'));
    message.m_action = S_TContactMessage::kActionMessage;
    message.m_senderId = from;
    return S_TMessage::ToByte(&message);
}

void BM_ContactServerUpdate(benchmark::State& state)
{
    Setup();
    // Nothing listens on port 1: the connection never connects, and only the fed bytes arrive.
    C_TContactServer* server = C_TContactServer::CreateMyContactServer(QStringLiteral("CR-bench"), 0x7f000001u, {1});
    server->SetMyContact(QStringLiteral("bench"), QStringLiteral("1a2b"));
    const int frames = int(state.range(0));
    QByteArray backlog;
    for (int i = 0; i < frames; ++i) backlog += ChatFrame(0x1f, 0x1a2b, i);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                C_TNetworkClientFeed::Feed(*server, backlog);
                server->Update();
            },
            [&] {
                QByteArray copy = backlog;
                int offset = 0;
                for (;;) {
                    S_TMessage* read = nullptr;
                    const int result = S_TMessage::ReadFromByte(copy, offset, read, nullptr);
                    delete read;
                    if (result != S_TMessage::kReadMore) break;
                }
                benchmark::DoNotOptimize(offset);
            });
        // The chat's history would grow without end: only reading and writing are measured.
        if (C_TChatInstance* chat = Setup().main->GetChatManager()->GetPrivateChat(0x1f)) chat->GetHistory()->Clear();
    }
    times.SetRatio(state, "x_read");
    state.counters["us_per_frame"] = times.WorkPerOperation<std::micro>(state, frames);
    C_TContactServer::Release(true);
}

// `lines` lines of the contact spread over the 24 months up to this one, as the files keep
// them; their bytes, one array per month.
QList<QByteArray> FillHistory(quint64 contact, int lines)
{
    QList<QByteArray> files;
    const QDate today = QDate::currentDate();
    const QByteArray object = C_TChatLine(0, contact, QString(80, QLatin1Char('m')), QDateTime::currentDateTime(), 255).ToJsonText();
    for (int back = 0; back < 24; ++back) {
        const QDate month = today.addMonths(-back);
        const QString folder = C_TChatHistory::MonthFolder(month.year(), month.month());
        QDir().mkpath(folder);
        QByteArray content("[\n");
        for (int i = 0; i < lines / 24; ++i) content += (i ? ",\n" : "") + object;
        content += "\n]";
        QFile file(folder + C_TChatHistory::FileName(contact));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        files << content;
    }
    return files;
}

void BM_LoadHistory(benchmark::State& state)
{
    Setup();
    const quint64 contact = 0x5000 + quint64(state.range(0));
    const QList<QByteArray> files = FillHistory(contact, int(state.range(0)));
    qint64 fileBytes = 0;
    for (const QByteArray& file : files) fileBytes += file.size();
    BenchSupport::S_TTimes times;
    double held = 0;
    for (auto _ : state) {
        C_TChatInstance chat(7);
        chat.AddMember(contact);
        chat.SetContactId(contact);
        const size_t before = mallinfo2().uordblks;
        times.Round(
            state, [&] { chat.LoadHistory(); },
            [&] {
                for (const QByteArray& file : files) {
                    cJSON* root = cJSON_ParseWithLength(file.constData(), size_t(file.size()));
                    benchmark::DoNotOptimize(root);
                    cJSON_Delete(root);
                }
            });
        held = double(mallinfo2().uordblks) - double(before);
        benchmark::DoNotOptimize(chat.GetHistory()->GetCount());
    }
    times.SetRatio(state, "x_parse");
    state.counters["heap_bytes"] = held;
    state.counters["file_bytes"] = double(fileBytes);
}

void BM_RoomChatSave(benchmark::State& state)
{
    Setup();
    C_TRoomChat chat(0x1a2b);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 10000; ++i)
        chat.GetHistory()->Append(new C_TChatLine(C_TChatLine::kMessage, 0x1f, QStringLiteral("ligne %1").arg(i), now, 255));
    const QString folder = Setup().dir.path() + QStringLiteral("/room/");
    QDir().mkpath(folder);
    chat.Save(folder);
    QFile written(folder + QStringLiteral("chat.txt"));
    written.open(QIODevice::ReadOnly);
    const QByteArray bytes = written.readAll();
    written.close();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { benchmark::DoNotOptimize(chat.Save(folder)); },
            [&] {
                QSaveFile file(folder + QStringLiteral("plain.txt"));
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                benchmark::DoNotOptimize(file.commit());
            });
    }
    times.SetRatio(state, "x_savefile");
    state.counters["bytes"] = double(bytes.size());
}

}  // namespace

BENCHMARK(BM_ContactServerUpdate)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHistory)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomChatSave)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
