#pragma once
#include "c_tsingleton.h"

#include <QString>

// The bandwidth manager: per-step link statistics, regulation and the configured rates.
// The body is a stand-in until the room-server transport is built: it keeps the configured
// values and the regulation flags, and records its calls in the placeholder journal.
class C_TBandwitdthManager
{
public:
    static void Create();
    static C_TBandwitdthManager* GetInstance();
    static void Destroy();

    // Counted, not journaled: it runs in every online step.
    void Update() { ++m_updateCount; }
    int GetUpdateCount() const { return m_updateCount; }
    void Reset();
    void Regulate();

    // Bounds in kbit/s; the rate control takes them only with ApplyKbps.
    void ConfigureAudioKbps(int min, int max);
    void ConfigureWebcamKbps(int min, int max);
    void ConfigureHDVideoKbps(int min, int max);
    void ApplyKbps();
    // Upper-cased; only "JPG", "PNG" and "AUTO" are taken, another text changes nothing.
    void ConfigureDocumentFormat(const QString& format);
    void ConfigureImageCompression(int quality);
    void ConfigureScreenSharingCompression(int quality);
    void ConfigureWebcamResolution(int width, int height);

    int GetAudioMinKbps() const { return m_audioMinKbps; }
    int GetAudioMaxKbps() const { return m_audioMaxKbps; }
    int GetWebcamMinKbps() const { return m_webcamMinKbps; }
    int GetWebcamMaxKbps() const { return m_webcamMaxKbps; }
    int GetHDMinKbps() const { return m_hdMinKbps; }
    int GetHDMaxKbps() const { return m_hdMaxKbps; }
    QString GetDocumentFormat() const { return m_documentFormat; }
    int GetImageCompression() const { return m_imageCompression; }
    int GetScreenSharingCompression() const { return m_screenSharingCompression; }
    int GetWebcamWidth() const { return m_webcamWidth; }
    int GetWebcamHeight() const { return m_webcamHeight; }

    bool IsMicroBlocked() const { return m_micBlocked; }
    bool IsWebcamBlocked() const { return m_webcamStoppedByRtt || m_webcamDisabled; }

    // Regulation states; tests set them directly.
    bool m_webcamStoppedByRtt = false;  // webcam stopped by the loss and round-trip regulation
    bool m_webcamDisabled = false;      // webcam disabled for another cause
    bool m_micBlocked = false;          // microphone muted by the regulation

private:
    friend class C_TSingleton<C_TBandwitdthManager>;

    C_TBandwitdthManager() = default;
    ~C_TBandwitdthManager();

    int m_updateCount = 0;
    int m_audioMinKbps = 0;
    int m_audioMaxKbps = 0;
    int m_webcamMinKbps = 0;
    int m_webcamMaxKbps = 0;
    int m_hdMinKbps = 0;
    int m_hdMaxKbps = 0;
    QString m_documentFormat = QStringLiteral("AUTO");
    int m_imageCompression = 0;
    int m_screenSharingCompression = 0;
    int m_webcamWidth = 0;
    int m_webcamHeight = 0;
};
