#include "c_tbandwitdthmanager.h"

#include "c_tplaceholderjournal.h"

namespace {
QString Pair(const char* method, int a, int b)
{
    return QStringLiteral("C_TBandwitdthManager::%1(%2,%3)").arg(QLatin1String(method)).arg(a).arg(b);
}
}

void C_TBandwitdthManager::Create()
{
    C_TSingleton<C_TBandwitdthManager>::Create();
}

C_TBandwitdthManager* C_TBandwitdthManager::GetInstance()
{
    return C_TSingleton<C_TBandwitdthManager>::Get();
}

void C_TBandwitdthManager::Destroy()
{
    C_TSingleton<C_TBandwitdthManager>::Destroy();
}

C_TBandwitdthManager::~C_TBandwitdthManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::~C_TBandwitdthManager"));
}

void C_TBandwitdthManager::Reset()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::Reset"));
}

void C_TBandwitdthManager::Regulate()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::Regulate"));
}

void C_TBandwitdthManager::ConfigureAudioKbps(int min, int max)
{
    C_TPlaceholderJournal::Record(Pair("ConfigureAudioKbps", min, max));
    m_audioMinKbps = min;
    m_audioMaxKbps = max;
}

void C_TBandwitdthManager::ConfigureWebcamKbps(int min, int max)
{
    C_TPlaceholderJournal::Record(Pair("ConfigureWebcamKbps", min, max));
    m_webcamMinKbps = min;
    m_webcamMaxKbps = max;
}

void C_TBandwitdthManager::ConfigureHDVideoKbps(int min, int max)
{
    C_TPlaceholderJournal::Record(Pair("ConfigureHDVideoKbps", min, max));
    m_hdMinKbps = min;
    m_hdMaxKbps = max;
}

void C_TBandwitdthManager::ApplyKbps()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::ApplyKbps"));
}

void C_TBandwitdthManager::ConfigureDocumentFormat(const QString& format)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::ConfigureDocumentFormat(%1)").arg(format));
    const QString upper = format.toUpper();
    if (upper == QLatin1String("JPG") || upper == QLatin1String("PNG") || upper == QLatin1String("AUTO"))
        m_documentFormat = upper;
}

void C_TBandwitdthManager::ConfigureImageCompression(int quality)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBandwitdthManager::ConfigureImageCompression(%1)").arg(quality));
    m_imageCompression = quality;
}

void C_TBandwitdthManager::ConfigureScreenSharingCompression(int quality)
{
    C_TPlaceholderJournal::Record(
        QStringLiteral("C_TBandwitdthManager::ConfigureScreenSharingCompression(%1)").arg(quality));
    m_screenSharingCompression = quality;
}

void C_TBandwitdthManager::ConfigureWebcamResolution(int width, int height)
{
    C_TPlaceholderJournal::Record(Pair("ConfigureWebcamResolution", width, height));
    m_webcamWidth = width;
    m_webcamHeight = height;
}
