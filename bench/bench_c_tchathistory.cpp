// The chat model's hot paths, each against a reference in the same rounds:
// - a received line (prepend under the mutex, JSON print, the check of the file's end, write,
//   flush, event) against a plain QFile append and flush of the same bytes, for a month file of
//   1 KB and of 10 MB (counter "x_append"; the cost must stay flat);
// - C_TSynchChat Serialize and Deserialize of 1000 and 65535 entries against a memcpy of the
//   blob ("x_memcpy");
// - GetNickById, GetEmail and GetContactStatus in a book of 1000 contacts (walks by id) against
//   one QHash lookup by address ("x_hash").
#include "benchcontroller.h"
#include "benchsupport.h"
#include "c_tchathistory.h"
#include "c_tchatinstance.h"
#include "c_tchatline.h"
#include "c_tcontactmanager.h"
#include "c_tmain.h"
#include "c_tsynchchat.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using S_Setup = BenchSupport::S_TController;

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// A month file of about `bytes` bytes for the contact, as a valid array.
void FillMonthFile(quint64 contact, qint64 bytes)
{
    const QDate today = QDate::currentDate();
    const QString folder = C_TChatHistory::MonthFolder(today.year(), today.month());
    QDir().mkpath(folder);
    QFile file(folder + C_TChatHistory::FileName(contact));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray object = C_TChatLine(0, contact, QString(200, QLatin1Char('m')), QDateTime::currentDateTime(), 255).ToJsonText();
    QByteArray content("[\n");
    content += object;
    while (content.size() < bytes) content += ",\n" + object;
    content += "\n]";
    file.write(content);
}

void BM_ReceiveMessage(benchmark::State& state)
{
    Setup();
    const quint64 contact = 0x100 + static_cast<quint64>(state.range(0));
    FillMonthFile(contact, state.range(0));
    C_TChatInstance chat(1);
    chat.AddMember(contact);
    chat.SetContactId(contact);
    chat.LoadHistory();
    const QString text(80, QLatin1Char('t'));
    const QByteArray bytes = ",\n" + C_TChatLine(0, contact, text, QDateTime::currentDateTime(), 255).ToJsonText() + "\n]";
    QFile plain(Setup().dir.path() + QStringLiteral("/plain.txt"));
    plain.open(QIODevice::WriteOnly | QIODevice::Append);
    BenchSupport::S_TTimes times;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        times.Round(
            state, [&] { chat.ReceiveMessage(contact, text, now, 255); },
            [&] {
                plain.write(bytes);
                plain.flush();
            });
        // The history would grow without end: only the file's cost is measured.
        if (chat.GetHistory()->GetCount() > 1000) chat.GetHistory()->Clear();
    }
    times.SetRatio(state, "x_append");
}

void BM_SynchChat(benchmark::State& state)
{
    C_TSynchChat chat;
    for (int i = 0; i < state.range(0); ++i) chat.Append({quint64(i), qint64(i) * 1000, quint8(i % 5), QByteArray(40, 'c')});
    const QByteArray blob = chat.Serialize();
    QByteArray copy(blob.size(), Qt::Uninitialized);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                C_TSynchChat read;
                read.Deserialize(chat.Serialize());
                benchmark::DoNotOptimize(read.GetCount());
            },
            [&] {
                std::memcpy(copy.data(), blob.constData(), size_t(blob.size()));
                benchmark::ClobberMemory();
            });
    }
    times.SetRatio(state, "x_memcpy");
}

void BM_BookLookups(benchmark::State& state)
{
    C_TContactManager* book = Setup().main->GetContactManager();
    QHash<QString, quint64> byAddress;
    for (int i = 0; i < 1000; ++i) {
        C_TContactManager::S_TContact contact;
        contact.m_id = 0x1000 + quint64(i);
        contact.m_nick = QStringLiteral("n%1").arg(i);
        const QString address = QStringLiteral("CR-%1").arg(i);
        book->AddContactRecord(address, contact);
        byAddress.insert(address, contact.m_id);
    }
    BenchSupport::S_TTimes times;
    int i = 0;
    for (auto _ : state) {
        const quint64 id = 0x1000 + quint64(i % 1000);
        const QString address = QStringLiteral("CR-%1").arg(i % 1000);
        ++i;
        times.Round(
            state,
            [&] {
                benchmark::DoNotOptimize(book->GetNickById(id));
                benchmark::DoNotOptimize(book->GetEmail(id));
                benchmark::DoNotOptimize(book->GetContactStatus(id));
            },
            [&] { benchmark::DoNotOptimize(byAddress.value(address)); });
    }
    times.SetRatio(state, "x_hash");
}

}  // namespace

BENCHMARK(BM_ReceiveMessage)->Arg(1024)->Arg(10 * 1024 * 1024)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SynchChat)->Arg(1000)->Arg(65535)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BookLookups)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
