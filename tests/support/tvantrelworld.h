#pragma once
#include "c_tmain.h"
#include "c_tvantrelprobe.h"
#include "tcontrollerreset.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "vantrel.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>
#include <memory>

// The controller made and initialised with its stand-ins, the main window built and attached
// (the attach sends the settings message 1). One per process: the controller is a singleton.
class VantrelWorld : public ::testing::Test
{
protected:
    VantrelWorld() { TestSupport::MarkHome(); }
    // After the derived fixtures' members, which may hold the controller's objects, are gone.
    ~VantrelWorld() override { TestSupport::EndController(); }
    void SetUp() override
    {
        m_main = C_TMain::Create();
        ASSERT_NE(m_main, nullptr);
        m_main->Init();
        m_window = std::make_unique<Vantrel>();
        m_probe = std::make_unique<C_TVantrelProbe>(*m_window);
        if (m_attach) m_main->AttachGUI(m_window.get());
    }
    void TearDown() override
    {
        // The controller outlives the window: it must not call a deleted one.
        m_main->AttachGUI(nullptr);
        m_probe.reset();
        m_window.reset();
    }

    I_TAdminGUI& Admin() { return *m_window; }
    QList<QByteArray> Commands() const { return m_main->GetQueuedGUICommands(); }
    void DropCommands() { m_main->ManageGUICommands(); }
    // Sends a message the way the core does for ordinary codes.
    void Message(qint32 code, qint64 value = 0, const QString& text = QString())
    {
        Admin().MessageFromCore(code, value, text);
    }

    static QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }
    // A text field: its 16-bit little-endian count and its UTF-8 bytes.
    static QByteArray Field(const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        QByteArray out;
        out.append(char(utf8.size() & 0xFF)).append(char((utf8.size() >> 8) & 0xFF));
        return out + utf8;
    }

    bool m_attach = true;
    C_TMain* m_main = nullptr;
    std::unique_ptr<Vantrel> m_window;
    std::unique_ptr<C_TVantrelProbe> m_probe;
};
