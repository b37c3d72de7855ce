// Core messages through the window, fuzzed: seeded codes, values and texts through both of the
// window's operations. A file of its own: some of the messages stop the controller, and its next
// step shuts the process's log.
#include "c_tpromptrecorder.h"
#include "c_ttimedmessagebox.h"
#include "tguimessagecodes.h"
#include "tvantrelworld.h"

#include <QCoreApplication>
#include <QRandomGenerator>

class VantrelMessagesFuzz : public VantrelWorld
{
protected:
    void CloseBoxes() { qDeleteAll(m_window->findChildren<C_TTimedMessageBox*>()); }

    static inline const QString kSep = TGuiMessage::kFieldSeparator;
};

// Random codes, values and texts through both operations: nothing crashes or hangs, and the
// boxes the messages open are answered by deleting them.
TEST_F(VantrelMessagesFuzz, SeededFuzzOfBothOperations)
{
    C_TPromptRecorder prompts;
    QRandomGenerator random(19);
    const QStringList pieces = {kSep, ";", "#", "1", "0", "-1", "ff", "\303\251", "2147483647", "nan", "", "a@b.cd"};
    for (int i = 0; i < 2000; ++i) {
        const int code = random.bounded(-5, 301);
        const qint64 value = qint64(random.generate64()) >> random.bounded(0, 63);
        QString text;
        const int parts = random.bounded(0, 40);
        for (int p = 0; p < parts; ++p) text += pieces[random.bounded(pieces.size())];
        if (i % 500 == 0) text += QString(1 << 20, QLatin1Char('x'));
        // Quitting, restarting and the upgrade stop the controller; the fuzz keeps going.
        if (code == TGuiMessage::CORE_QUIT || code == TGuiMessage::CORE_RESTART_NEEDED) continue;
        if (i % 2)
            Admin().MessageFromCore(code, value, text);
        else
            Admin().MessageFromCoreForceAsynch(code, value, text);
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
            CloseBoxes();
        }
    }
    QCoreApplication::processEvents();
    CloseBoxes();
    SUCCEED();
}
