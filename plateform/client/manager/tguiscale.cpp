/*
 * Turns the chosen interface size into a scale factor, keeps it on disk as text and passes it to
 * Qt at a later start. ComputeGuiScale writes the file, ApplyStoredGuiScale copies a valid one
 * into the environment, and its result tells RemoveAppliedGuiScale whether to undo that. Text that
 * does not parse or is out of range changes nothing.
 */
#include "tguiscale.h"

#include "tfileutils.h"

#include <QFile>

#include <cmath>

namespace {
constexpr const char* kGuiScaleVariable = "QT_SCALE_FACTOR";
constexpr double kMinStoredScale = 0.1;
constexpr double kMaxStoredScale = 10.0;
// Larger than any sensible factor's text; the file is ours, but a user may put anything there.
constexpr qint64 kMaxGuiScaleFileBytes = 64;

QString GuiScaleFile()
{
    return GetAppDataLocation() + QStringLiteral("GuiScale");
}
}  // namespace

QString GuiScaleText(float factor)
{
    return QString::number(double(factor), 'g', 6);
}

float ComputeGuiScale(quint32 kind, const QRect& available)
{
    const float a = float(double(available.width()) / 1024.0);
    const float b = float(double(available.height()) / 700.0);
    const float s = a < b ? a : b;
    float factor = 1.0f;
    // On 1920 x 1080, a is 1.875 and b about 1.543, so s is 1.543: kind 1 takes half the gain,
    // 1.271, and kind 2 all of it.
    if (kind == 1)
        factor = (s - 1.0f) * 0.5f + 1.0f;
    else if (kind == 2)
        factor = s;

    CreatePath(GetAppDataLocation());
    QFile file(GuiScaleFile());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(GuiScaleText(factor).toLocal8Bit());
        file.close();
    }
    return factor;
}

bool ApplyStoredGuiScale()
{
    // A user's own setting always wins.
    if (qEnvironmentVariableIsSet(kGuiScaleVariable)) return false;
    QFile file(GuiScaleFile());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // One byte past the limit is read so that an oversized text is refused, not cut to a
    // valid-looking prefix.
    const QByteArray text = file.read(kMaxGuiScaleFileBytes + 1).trimmed();
    if (text.isEmpty() || text.size() > kMaxGuiScaleFileBytes) return false;
    bool ok = false;
    const double value = QString::fromLocal8Bit(text).toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < kMinStoredScale || value > kMaxStoredScale) return false;
    return qputenv(kGuiScaleVariable, text);
}

void RemoveAppliedGuiScale(bool applied)
{
    if (applied) qunsetenv(kGuiScaleVariable);
}
