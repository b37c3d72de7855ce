// One self-closing box made, shown and answered (ShowTimedMessageBox: id, flags, title,
// centring twice, the one-second timer, the answer and the deletion), against a plain
// message box taken through the same steps; counter "x_qmessagebox" shows what the shared box
// adds to each box the window opens.
#include "benchsupport.h"
#include "c_ttimedmessagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct S_Setup
{
    S_Setup() { app = BenchSupport::StartApplication<QApplication>(dir.path()); }
    QTemporaryDir dir;
    QApplication* app = nullptr;
};

void RunBoxDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_TimedMessageBox(benchmark::State& state)
{
    static S_Setup setup;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [] {
                int id = 0;
                C_TTimedMessageBox* box =
                    ShowTimedMessageBox(nullptr, QStringLiteral("Supprimer"), QStringLiteral("Voulez-vous ?"), &id,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Question,
                                        nullptr, 86400, nullptr);
                box->done(QMessageBox::Yes);
                RunBoxDeletes();
            },
            [] {
                auto* box = new QMessageBox();
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->setWindowTitle(QStringLiteral("Qellan - Supprimer"));
                box->setText(QStringLiteral("Voulez-vous ?"));
                box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
                box->setDefaultButton(QMessageBox::Yes);
                box->setIcon(QMessageBox::Question);
                box->setModal(false);
                box->show();
                box->done(QMessageBox::Yes);
                RunBoxDeletes();
            });
    }
    times.SetRatio(state, "x_qmessagebox");
}
}  // namespace

BENCHMARK(BM_TimedMessageBox)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
