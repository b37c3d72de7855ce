// The sign-in and its readers.
// - BM_RequestLogin/rooms/users/warm: RequestLogin's wall time against the fake back end
//   (tests/peers/backend.py, started here) with rooms x users in the world. Cold: every
//   logo and avatar stamp changed since the last sign-in, so each is fetched synchronously
//   (the picture fetches of the room-list reader included); warm: none is. Counters:
//   "requests" made per sign-in, "ms_per_request", and "x_plain", the ratio against the
//   same number of plain QNetworkAccessManager round trips (a QEventLoop awaits each),
//   which shows what the 25 ms poll of a synchronous request adds over a whole sign-in.
// - BM_ParseRoomList: the room-list reader (cJSON parse, then ParseRoomInfo per room,
//   whose picture refresh finds every stamp cached) on 200 rooms x 10 users, against
//   cJSON parsing the same text alone; counter "x_cjson".
// The plain ExecRequest against QNetworkAccessManager per request is bench_c_thttp.
#include "benchreply.h"
#include "benchsupport.h"
#include "c_tdeploymentsettings.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tnolube.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

namespace {
QByteArray Png(int seed)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(seed % 256, (seed / 256) % 256, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString UserKey(int room, int user)
{
    return QString::number(0x100000 + room * 100 + user, 16);
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        host = backend.host;
        control = QStringLiteral("http://127.0.0.1:") +
                  QString::number(backend.info.value(QStringLiteral("control_port")).toInt());

        main = C_TMain::Create();
        main->Init();
        SetApiHosts({host});

        plainRequest.setUrl(QUrl(QStringLiteral("https://") + host + QStringLiteral("/api/users/exists")));
        QSslConfiguration tls = plainRequest.sslConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              C_TDeploymentSettings::GetExtraCaCertificates());
        plainRequest.setSslConfiguration(tls);
        plainRequest.setRawHeader("Content-Type", "application/json");
        const QJsonObject& settings = backend.settings;
        plainRequest.setRawHeader("Authorization", "Basic " + (settings.value("api_user").toString() + ":" +
                                                               settings.value("api_password").toString())
                                                                  .toUtf8()
                                                                  .toBase64());
    }

    // One request to the control port; the answer's JSON.
    QJsonObject Control(const QByteArray& verb, const QString& path, const QJsonObject& body = {})
    {
        QNetworkRequest request(QUrl(control + path));
        request.setRawHeader("Content-Type", "application/json");
        QNetworkReply* reply = verb == "GET" ? controlAccess.get(request)
                                             : controlAccess.post(request, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

    // Rooms x users, every stamp ending with the generation: a new generation makes every
    // picture stale.
    void SetWorld(int rooms, int users, int generation)
    {
        QJsonArray roomList;
        QJsonObject avatars;
        for (int r = 0; r < rooms; ++r) {
            QJsonArray members;
            for (int u = 0; u < users; ++u) {
                const QString key = UserKey(r, u);
                members << QJsonObject{{"user_key", key},
                                       {"nickname", QStringLiteral("u%1").arg(key)},
                                       {"avatar_sha", QStringLiteral("a%1-%2").arg(key).arg(generation)},
                                       {"webcam_sha", ""}};
                avatars.insert(key, QJsonObject{{"base64", QString::fromLatin1(avatar.toBase64())}});
            }
            roomList << QJsonObject{{"id", QString::number(100 + r)},
                                    {"name", QStringLiteral("Room %1").arg(r)},
                                    {"kind", "0"},
                                    {"logo", QJsonObject{{"base64", QString::fromLatin1(logo.toBase64())}}},
                                    {"logo_sha", QStringLiteral("l%1-%2").arg(r).arg(generation)},
                                    {"rights", QJsonObject{{"enterer", "1"}}},
                                    {"users", members}};
        }
        Control("POST", QStringLiteral("/world"), QJsonObject{{"rooms", roomList}, {"avatars", avatars}});
    }

    // The synchronous requests recorded since the last reset (the event-log posts go out
    // asynchronously and are not counted).
    int SynchronousRequests()
    {
        int count = 0;
        for (const QJsonValue& r : Control("GET", QStringLiteral("/record")).value("requests").toArray())
            if (r.toObject().value("endpoint").toString() != QLatin1String("logs")) ++count;
        return count;
    }

    void PlainRoundTrip()
    {
        failures += BenchSupport::FinishReply(
            plainAccess.post(plainRequest, QByteArray(R"({"email":"ann@example.test"})")));
    }

    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    QString host;
    QString control;
    C_TMain* main = nullptr;
    QNetworkAccessManager controlAccess;
    QNetworkAccessManager plainAccess;
    QNetworkRequest plainRequest;
    const QByteArray logo = Png(1);
    const QByteArray avatar = Png(2);
    int generation = 0;
    int failures = 0;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_RequestLogin(benchmark::State& state)
{
    S_Setup& s = Setup();
    const int rooms = int(state.range(0));
    const int users = int(state.range(1));
    const bool warm = state.range(2) != 0;
    C_TLoginManager* login = C_TLoginManager::GetInstance();
    s.SetWorld(rooms, users, ++s.generation);
    if (warm) login->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));

    BenchSupport::S_TTimes times;
    int requests = 0;
    int failedSignIns = 0;
    for (auto _ : state) {
        if (!warm) s.SetWorld(rooms, users, ++s.generation);
        s.Control("POST", QStringLiteral("/reset"));
        const auto t0 = BenchSupport::Clock::now();
        login->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
        const auto t1 = BenchSupport::Clock::now();
        failedSignIns += login->IsLogged() ? 0 : 1;
        requests = s.SynchronousRequests();
        const auto t2 = BenchSupport::Clock::now();
        for (int i = 0; i < requests; ++i) s.PlainRoundTrip();
        const auto t3 = BenchSupport::Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        times.m_work += t1 - t0;
        times.m_reference += t3 - t2;
    }
    times.SetRatio(state, "x_plain");
    state.counters["requests"] = requests;
    if (requests > 0) state.counters["ms_per_request"] = times.WorkPerOperation<std::milli>(state, requests);
    state.counters["failed_sign_ins"] = failedSignIns;
    state.counters["plain_failures"] = s.failures;
}

void BM_ParseRoomList(benchmark::State& state)
{
    S_Setup& s = Setup();
    (void)s;
    constexpr int kRooms = 200;
    constexpr int kUsers = 10;
    // The same ten users in every room, their avatars cached under the announced stamps.
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    QJsonArray roomList;
    for (int u = 0; u < kUsers; ++u)
        cache->StoreUser(UserKey(0, u).toULongLong(nullptr, 16), Png(u + 10), QStringLiteral("a%1").arg(u));
    for (int r = 0; r < kRooms; ++r) {
        QJsonArray members;
        for (int u = 0; u < kUsers; ++u)
            members << QJsonObject{{"user_key", UserKey(0, u)},
                                   {"nickname", QStringLiteral("user %1").arg(u)},
                                   {"avatar_sha", QStringLiteral("a%1").arg(u)},
                                   {"webcam_sha", ""}};
        roomList << QJsonObject{{"id", QString::number(r)},
                                {"name", QStringLiteral("Room %1").arg(r)},
                                {"kind", "0"},
                                {"password", "0"},
                                {"description", QStringLiteral("A room with a description of some length %1").arg(r)},
                                {"logo_sha", QStringLiteral("l%1").arg(r)},
                                {"room_user_count", QString::number(kUsers)},
                                {"room_user_list", members},
                                {"catalog", QJsonArray{"NoluFree"}},
                                {"session", QJsonObject{{"key", ""}, {"package_key", ""}}},
                                {"user_rights", QJsonObject{{"enterer", "1"}, {"room_owner", "0"}}}};
    }
    const QByteArray text = QJsonDocument(QJsonObject{{"rooms", roomList}}).toJson(QJsonDocument::Compact);
    C_TNoluBE* backEnd = C_TNoluBE::Get();

    BenchSupport::S_TTimes times;
    int parsed = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                cJSON* tree = cJSON_Parse(text.constData());
                const cJSON* array = cJSON_GetObjectItemCaseSensitive(tree, "rooms");
                QList<s_TRoomInfo> rooms;
                const cJSON* element = nullptr;
                cJSON_ArrayForEach(element, array)
                {
                    s_TRoomInfo info;
                    backEnd->ParseRoomInfo(element, info);
                    rooms.append(info);
                }
                parsed = rooms.size();
                cJSON_Delete(tree);
            },
            [&] {
                cJSON* tree = cJSON_Parse(text.constData());
                benchmark::DoNotOptimize(tree);
                cJSON_Delete(tree);
            });
    }
    times.SetRatio(state, "x_cjson");
    state.counters["rooms"] = parsed;
}
}  // namespace

// rooms, users, warm. A synchronous request costs some 75 ms here (three 25 ms polls), so
// the cold sign-ins with many pictures get few rounds: 20 x 5 makes some 125 requests,
// 50 x 10 some 555. A smoke run signs in to two rooms of two users, cold and warm.
void WarmAndSmallSignIns(benchmark::internal::Benchmark* b)
{
    if (BenchSupport::Smoke()) {
        b->Args({1, 1, 0})->Args({2, 2, 1});
        return;
    }
    b->Args({1, 1, 0})->Args({1, 1, 1})->Args({20, 5, 1})->Args({50, 10, 1});
}
void ColdSignIns(int rooms, int users, benchmark::internal::Benchmark* b)
{
    if (BenchSupport::Smoke())
        b->Args({2, 2, 0});
    else
        b->Args({rooms, users, 0});
}
BENCHMARK(BM_RequestLogin)
    ->ArgNames({"rooms", "users", "warm"})
    ->Apply(WarmAndSmallSignIns)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(3));
BENCHMARK(BM_RequestLogin)
    ->ArgNames({"rooms", "users", "warm"})
    ->Apply([](benchmark::internal::Benchmark* b) { ColdSignIns(20, 5, b); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(2));
BENCHMARK(BM_RequestLogin)
    ->ArgNames({"rooms", "users", "warm"})
    ->Apply([](benchmark::internal::Benchmark* b) { ColdSignIns(50, 10, b); })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ParseRoomList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(20));

BENCHMARK_MAIN();
