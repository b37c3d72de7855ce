#pragma once
// The application and an initialised controller in a folder of their own, for the benchmarks
// of what the controller owns (chats, contacts).
#include "benchsupport.h"
#include "c_tmain.h"

#include <QApplication>
#include <QTemporaryDir>

namespace BenchSupport {
struct S_TController
{
    S_TController()
    {
        app = StartApplication<QApplication>(dir.path());
        main = C_TMain::Create();
        main->Init();
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
};
}  // namespace BenchSupport
