/*
 * Keeps an item's text and shows it, whole or as a window of lines, through a text sprite made by
 * Init. SetText and SetTextRange store their values and both end in ApplyTextRange, which picks
 * the lines for the sprite. The font, alignment and style setters go straight to the sprite and
 * are lost when there is none, so they belong after Init. UpdateVisibility weighs the font's size
 * against the camera's zoom.
 */
#include "c_tsceneobjecttext.h"

#include "c_tcamera.h"
#include "c_tscene.h"

#include <QStringList>

namespace {
QString WithoutBel(const QString& text)
{
    QString out = text;
    out.remove(QChar(0x07));
    return out;
}

// Texts of the scenes above this id keep their smooth font while they change.
constexpr int kLastFastFontScene = 53;
constexpr int kDefaultTextWidth = 256;
constexpr int kDefaultTextHeight = 25;
}  // namespace

C_TSceneObjectText::C_TSceneObjectText(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item)
{
    m_focus = false;
}

bool C_TSceneObjectText::Init(const QFont& font, const double size[2], const QString& text)
{
    OnInit();
    // Each axis falls back on its own: a size of 0 by 40 gives a box of 256 by 40.
    const double w = size[0] == 0 ? kDefaultTextWidth : size[0];
    const double h = size[1] == 0 ? kDefaultTextHeight : size[1];
    SetSourceSize(w, h);
    m_text = WithoutBel(text);
    C_TItemTextSprite* sprite = new C_TItemTextSprite();
    sprite->SetKeepSmoothFont(m_scene && m_scene->GetID() > kLastFastFontScene);
    AdoptSprite(sprite);
    sprite->SetFont(font);
    if (sprite->GetWidth() != w || sprite->GetHeight() != h) {
        sprite->SetSize(w, h);
        m_sizeChanged = true;
    }
    sprite->SetText(m_text);
    Redock();
    return true;
}

bool C_TSceneObjectText::UpdateVisibility()
{
    C_TItemTextSprite* sprite = GetTextSprite();
    if (!sprite) return false;
    if (!IsShownInScene()) {
        sprite->SetVisible(false);
        return false;
    }
    // Runs before the size test, so a text hidden for being too small is still passed on. That
    // case also answers true; false is kept for a missing sprite or an object not shown in its
    // scene.
    PassToSprite();
    // A sprite without a font, or with a font sized in points, paints nothing to measure.
    if (!m_screenFixed && sprite->HasFont() && sprite->GetFont().pixelSize() != -1) {
        const C_TCamera* camera = m_scene->GetCamera();
        const double zoom = camera ? camera->GetScale() : 1.0;
        // A 12 pixel font at zoom 0.4 measures 4.8 and is hidden; at zoom 0.5 it measures 6 and
        // may show.
        if (zoom * sprite->GetFont().pixelSize() < kMinReadablePixels) {
            sprite->SetVisible(false);
            return true;
        }
    }
    sprite->SetVisible(IsVisible());
    return true;
}

void C_TSceneObjectText::SetText(const QString& text)
{
    const QString clean = WithoutBel(text);
    // Compared after the cleaning, so a text that differs only in BEL characters leaves the sprite
    // alone.
    if (clean == m_text) return;
    m_text = clean;
    ApplyTextRange();
}

void C_TSceneObjectText::SetTextRange(int lineCount, int firstLine)
{
    if (lineCount == m_lineCount && firstLine == m_firstLine) return;
    m_lineCount = lineCount;
    m_firstLine = firstLine;
    ApplyTextRange();
}

void C_TSceneObjectText::ApplyTextRange()
{
    C_TItemTextSprite* sprite = GetTextSprite();
    if (!sprite) return;
    if (m_lineCount <= 0) {
        sprite->SetText(m_text);
        return;
    }
    const QStringList lines = m_text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    const int n = lines.size();
    if (n <= m_lineCount) {
        sprite->SetText(m_text);
        return;
    }
    // A window past the end ends on the last line. n - count > 0 here, and the first line is
    // at most that, so the window lies inside the text.
    const int start = qMax(0, qMin(n - m_lineCount, m_firstLine));
    sprite->SetText(lines.mid(start, m_lineCount).join(QLatin1Char('\n')));
}

void C_TSceneObjectText::SetFont(const QFont& font)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetFont(font);
}

void C_TSceneObjectText::SetAlignment(int flags)
{
    C_TItemTextSprite* sprite = GetTextSprite();
    if (sprite && sprite->GetAlignmentFlags() != flags) sprite->SetAlignmentFlags(flags);
}

void C_TSceneObjectText::SetWordWrap(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetTextFlags(on ? C_TItemTextSprite::kWordWrap : 0);
}

void C_TSceneObjectText::SetBold(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetBold(on);
}

void C_TSceneObjectText::SetItalic(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetItalic(on);
}

void C_TSceneObjectText::SetUnderline(bool on)
{
    if (C_TItemTextSprite* sprite = GetTextSprite()) sprite->SetUnderline(on);
}
