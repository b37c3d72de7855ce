#pragma once
// The command loop of a driver run as a child process (the table driver, the join driver): one
// command line written to its standard input, and its answer read back, the first line of its
// output that starts with '@' ("@OK ..." or "@ERR ..."). Each driver's own class reads the words.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

class C_TLineCommandProcess
{
public:
    enum class E_Exchange { NotRunning, NoAnswer, Answered };

    C_TLineCommandProcess() = default;
    C_TLineCommandProcess(const C_TLineCommandProcess&) = delete;
    C_TLineCommandProcess& operator=(const C_TLineCommandProcess&) = delete;

protected:
    ~C_TLineCommandProcess() = default;

    // Writes the line and waits up to limitMs for the answer line, which goes to answer,
    // trimmed; NoAnswer when the process ends or the time runs out first.
    E_Exchange Exchange(const QString& line, qint64 limitMs, QString& answer)
    {
        if (m_process.state() != QProcess::Running) return E_Exchange::NotRunning;
        m_process.write(line.toUtf8() + '\n');
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                answer = QString::fromUtf8(m_process.readLine()).trimmed();
                if (answer.startsWith(QLatin1Char('@'))) return E_Exchange::Answered;
            }
            if (m_process.state() != QProcess::Running || timer.elapsed() > limitMs) return E_Exchange::NoAnswer;
            m_process.waitForReadyRead(50);
        }
    }

    QProcess m_process;
};
