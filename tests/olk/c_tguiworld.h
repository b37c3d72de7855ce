#pragma once
// The script GUI classes on the real window: the controller with its stand-ins, the main
// window built, and the recorder attached in its place, forwarding every call to the window,
// so a test reads both the messages the wrappers sent and what the window made of them. The
// script state is made after the window, as the program makes its packages' states.
#include "c_trecordingadmingui.h"
#include "c_tvaluestestnatives.h"
#include "tvantrelworld.h"

#include <memory>

class C_TGUIWorld : public VantrelWorld
{
protected:
    C_TGUIWorld() { m_attach = false; }
    void SetUp() override
    {
        VantrelWorld::SetUp();
        m_recorder.ForwardTo(m_window.get());
        m_main->AttachGUI(&m_recorder);
        m_recorder.m_calls.clear();
        m_lua = std::make_unique<C_TValuesHarness>();
    }
    void TearDown() override
    {
        // The state's wrappers go with it, before the window and its panels.
        m_lua.reset();
        m_main->AttachGUI(nullptr);
        m_recorder.ForwardTo(nullptr);
        VantrelWorld::TearDown();
    }

    C_TValuesHarness& Lua() { return *m_lua; }
    QString Run(const QByteArray& code) { return m_lua->Run(code); }
    QString Eval(const QByteArray& expression) { return m_lua->Eval(expression); }

    C_TRecordingAdminGUI m_recorder;
    std::unique_ptr<C_TValuesHarness> m_lua;
};
