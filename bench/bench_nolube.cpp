// The back-end client's room-list reader: an answer of 200 rooms with 10 users each, read the
// way ListRooms reads it (parse, then ParseRoomInfo per room with the users' pictures already
// cached, so no picture request goes out), against cJSON parsing the same text alone; counter
// "x_parse" is the ratio. The disk cache's Store has its own benchmark (bench_c_tmirelcache).
#include "benchsupport.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "s_troominfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

namespace {
const int kRooms = BenchSupport::SmokeOr(200, 5);
constexpr int kUsersPerRoom = 10;

QByteArray Png()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The rooms/list answer, as the back end writes it: every value a text.
QByteArray RoomListAnswer()
{
    QByteArray text = "{\"rooms\":[";
    for (int r = 0; r < kRooms; ++r) {
        if (r) text += ',';
        text += "{\"id\":\"" + QByteArray::number(r) + "\",\"name\":\"Room " + QByteArray::number(r) +
                "\",\"kind\":\"0\",\"password\":\"0\",\"description\":\"A room of the benchmark\","
                "\"logo_sha\":\"s" + QByteArray::number(r) + "\",\"package_key\":\"P1\",\"active\":\"1\","
                "\"room_user_count\":\"10\",\"catalog\":[\"NoluFree\"],"
                "\"session\":{\"key\":\"\",\"package_key\":\"\"},"
                "\"user_rights\":{\"opener\":\"1\",\"enterer\":\"1\",\"room_owner\":\"0\",\"admin\":\"0\","
                "\"create_link\":\"0\",\"animator\":\"0\"},\"room_user_list\":[";
        for (int u = 0; u < kUsersPerRoom; ++u) {
            if (u) text += ',';
            const QByteArray key = QByteArray::number(r * kUsersPerRoom + u + 1, 16);
            text += "{\"user_key\":\"" + key + "\",\"nickname\":\"user" + key + "\",\"avatar_sha\":\"a" + key +
                    "\",\"webcam_sha\":\"\"}";
        }
        text += "]}";
    }
    text += "]}";
    return text;
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QGuiApplication>(dir.path());
        C_TPathManager::Create()->Init();
        C_TMirelCache::Create();
        C_TMirelCache::GetInstance()->Init();
        backEnd = C_TNoluBE::Create();
        // A warm cache: every user's avatar stored under the announced stamp.
        const QByteArray picture = Png();
        for (int id = 1; id <= kRooms * kUsersPerRoom; ++id)
            C_TMirelCache::GetInstance()->StoreUser(quint64(id), picture, QStringLiteral("a%1").arg(id, 0, 16));
        answer = RoomListAnswer();
    }
    QTemporaryDir dir;
    QGuiApplication* app = nullptr;
    C_TNoluBE* backEnd = nullptr;
    QByteArray answer;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_ListRoomsReader(benchmark::State& state)
{
    S_Setup& s = Setup();
    BenchSupport::S_TTimes times;
    qint64 users = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                cJSON* tree = cJSON_Parse(s.answer.constData());
                const cJSON* rooms = cJSON_GetObjectItem(tree, "rooms");
                QList<s_TRoomInfo> list;
                const cJSON* element = nullptr;
                cJSON_ArrayForEach(element, rooms)
                {
                    s_TRoomInfo info;
                    s.backEnd->ParseRoomInfo(element, info);
                    users += info.m_users.size();
                    list.append(info);
                }
                benchmark::DoNotOptimize(list);
                cJSON_Delete(tree);
            },
            [&] {
                cJSON* tree = cJSON_Parse(s.answer.constData());
                benchmark::DoNotOptimize(tree);
                cJSON_Delete(tree);
            });
    }
    state.counters["rooms"] = kRooms;
    state.counters["users"] = benchmark::Counter(double(users), benchmark::Counter::kAvgIterations);
    state.counters["answer_bytes"] = double(s.answer.size());
    times.SetRatio(state, "x_parse");
}
}  // namespace

BENCHMARK(BM_ListRoomsReader)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
