#pragma once
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// A private X display for one test: Xvfb on the display number it picks itself (-displayfd),
// no TCP listener and no window manager, with xdotool and ImageMagick's import run against
// it. The server is ended by its pid when the object goes.
class C_TXvfb
{
public:
    // frameBufferFolder: when set, the server also keeps its screen there ("Xvfb_screen0").
    explicit C_TXvfb(QSize screen = QSize(1280, 800), const QString& frameBufferFolder = QString());
    ~C_TXvfb();
    C_TXvfb(const C_TXvfb&) = delete;
    C_TXvfb& operator=(const C_TXvfb&) = delete;

    // The programs a display test needs that are not on PATH ("Xvfb", "xdotool", "import").
    static QStringList MissingTools();

    // Starts the server, reads its display number and connects once; false with the reason in
    // error.
    bool Start(QString& error);
    // ":N" once started.
    QString Display() const { return m_display; }
    qint64 ProcessId() const { return m_pid; }
    // Ends the server (SIGTERM, then SIGKILL after a bounded wait).
    void Stop();

    // Runs a program on the display; its standard output, exitCode -1 when it did not end.
    QString Run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
                int timeoutMs = 20000) const;
    // xdotool with these arguments; its trimmed output.
    QString Xdotool(const QStringList& arguments, int* exitCode = nullptr) const;
    // The visible top-level window whose name matches the pattern, "" when there is none yet.
    QString FindWindow(const QString& namePattern) const;
    // Writes the window's pixels to a file (PNG24 keeps them 8-bit RGB); false on a failure.
    bool Import(const QString& windowId, const QString& path) const;

private:
    bool StartServer(QString& error);

    QSize m_screen;
    QString m_frameBufferFolder;
    QProcess m_server;
    QString m_display;
    qint64 m_pid = 0;
};
