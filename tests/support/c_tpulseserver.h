#pragma once
#include "taudiosignals.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// A private PulseAudio server for one test: its own HOME and runtime folder, a unix socket in
// them, and two mono 48-kHz null sinks, "spk" (Speakers, the default sink) and "mic"
// (Microphone, whose monitor is the default source). Clients reach it through Address() in
// their PULSE_SERVER. Ended with SIGTERM by its process id.
class C_TPulseServer
{
public:
    C_TPulseServer();
    ~C_TPulseServer();
    C_TPulseServer(const C_TPulseServer&) = delete;
    C_TPulseServer& operator=(const C_TPulseServer&) = delete;

    // Starts it and waits (bounded) until pactl answers; false with the reason in Error().
    bool Start();
    // Ends it: SIGTERM, or SIGKILL when hard.
    void Stop(bool hard = false);
    QString Address() const { return QStringLiteral("unix:") + m_dir.path() + QStringLiteral("/pa.sock"); }
    QString Folder() const { return m_dir.path(); }
    QString Error() const { return m_error; }

    // Runs one of its tools (pactl, paplay, parec) against it and waits for it (bounded).
    bool Run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);
    // What pactl prints for the arguments (empty when it fails).
    QString Pactl(const QStringList& arguments);
    // Starts a tool without waiting; the caller owns the process.
    void StartTool(QProcess& process, const QString& program, const QStringList& arguments);
    // Starts parec on a source (a sink's monitor delivers only while the sink plays) into a
    // raw 48-kHz mono file; false when it did not start.
    bool StartRecording(QProcess& parec, const QString& source, const QString& path);

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_error;
};

// 16-bit mono PCM files and what the real-audio checks measure in them.
namespace PulseTestAudio {
// Writes a 16-bit mono WAV file.
bool WriteWav(const QString& path, const std::vector<qint16>& samples, int rate = 48000);
// Reads the samples of a 16-bit mono PCM WAV file; empty when it is none.
std::vector<qint16> ReadWav(const QString& path);
// A sentence spoken by espeak-ng, made 48-kHz mono by sox, in a file under folder; empty
// when either tool fails.
std::vector<qint16> Speech(const QString& sentence, const QString& folder);
// Reads raw 16-bit little-endian mono samples (what parec writes).
std::vector<qint16> ReadRaw(const QString& path);
// leadMs of silence, burstMs of bursts of hz (300 ms of every 500 ms, amplitude 8000), leadMs
// of silence.
std::vector<qint16> Bursts(double hz, int leadMs = 1000, int burstMs = 6000);
// The power of the samples at one frequency (Goertzel, whole span), per sample.
double PowerAt(const std::vector<qint16>& samples, double hz, int rate = 48000);
// The same taken over blocks of 100 ms and averaged: a tone whose phase jumps between bursts
// (a jitter buffer stretched the gaps) counts whole.
double BlockPowerAt(const std::vector<qint16>& samples, double hz, int rate = 48000);
// The frequency of the strongest component between from and to, in 1-Hz steps.
double PeakBetween(const std::vector<qint16>& samples, double from, double to, int rate = 48000);
// The share of the energy that lies in [from, to] Hz (by a discrete Fourier sum of 1-Hz bins
// over 0..4000 Hz).
double ShareBetween(const std::vector<qint16>& samples, double from, double to, int rate = 48000);
// The RMS of the blocks of 10 ms whose energy is at least half of the loudest block's.
double LoudRms(const std::vector<qint16>& samples, int rate = 48000);
using AudioSignals::Db;
}  // namespace PulseTestAudio
