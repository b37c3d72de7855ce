/*
 * Lays out one string in the sprite's rectangle and paints it on the widget or an export painter.
 * The setters raise the appearance flag; UpdateTransform places the top-left corner as local
 * origin and UpdatePoints maps the four corners from it. Draw picks the font and colour for the
 * sprite's current state and receives back the painted bounds as its previous screen rectangle.
 */
#include "c_titemtextsprite.h"

#include "c_texportpainter.h"
#include "c_trenderer2dqtsoft.h"

#include <QPainter>

#include <cmath>

C_TItemTextSprite::C_TItemTextSprite()
{
    InitPoints(4);
    m_type = kTypeText;
    m_width = 256;
    m_height = 30;
}

C_TItemTextSprite::~C_TItemTextSprite() = default;

void C_TItemTextSprite::SetText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    m_appearanceDirty = true;
}

void C_TItemTextSprite::SetFont(const QFont& font)
{
    // There is no equality test here: each call rebuilds the fast copy, so both fonts stay in
    // step.
    m_textFont = font;
    m_hasTextFont = true;
    m_appearanceDirty = true;
    auto fast = std::make_unique<QFont>(font);
    fast->setStyleStrategy(QFont::StyleStrategy(kFastFontStrategy));
    m_fastFont = std::move(fast);
}

bool C_TItemTextSprite::IsSecondColorInUse() const
{
    return m_secondColorSwitch && m_secondColor.isValid();
}

void C_TItemTextSprite::SetSecondColorSwitch(bool on)
{
    if (on == m_secondColorSwitch) return;
    m_secondColorSwitch = on;
    m_appearanceDirty = true;
}

void C_TItemTextSprite::SetAlignmentFlags(int flags)
{
    if (flags == m_alignmentFlags) return;
    m_alignmentFlags = flags;
    m_appearanceDirty = true;
}

void C_TItemTextSprite::SetTextFlags(int flags)
{
    if (flags == m_drawTextFlags) return;
    m_drawTextFlags = flags;
    m_appearanceDirty = true;
}

QRectF C_TItemTextSprite::TextRect() const
{
    const auto clampTrunc = [](double v) {
        // Written as a negation so that NaN gives 0 like zero and negative sizes; the upper cap
        // keeps the conversion to int from overflowing.
        if (!(v > 0)) return 0;
        return v >= 1e9 ? 1000000000 : int(v);
    };
    return QRectF(0, 0, clampTrunc(m_width), clampTrunc(m_height));
}

void C_TItemTextSprite::UpdateTransform()
{
    m_localTransform.reset();
    double k = 1;
    if (m_screenFixed && m_drawList) k = 1.0 / double(DrawListZoom());
    // A zoom of 0 makes k infinite, which must not reach the matrix.
    if (!HasFiniteGeometry() || !std::isfinite(k)) {
        m_localTransform = InvalidTransform();
        return;
    }
    // Each call applies before the earlier ones, so a point is shifted by half the size and the
    // anchor, then rotated, then positioned. With size 256 by 30, position (100, 50), no anchor
    // and no angle, the local origin lands at (-28, 35).
    m_localTransform.translate(k * m_x, k * m_y);
    m_localTransform.rotate(m_angle);
    m_localTransform.translate(-k * m_anchorX, -k * m_anchorY);
    m_localTransform.translate(-k * m_width / 2, -k * m_height / 2);
    // Own transform first, then the parent's, which must therefore be current by now.
    if (m_parent) m_localTransform = m_localTransform * m_parent->GetLocalTransform();
}

void C_TItemTextSprite::UpdatePoints()
{
    ComputeGlobalTransform();
    if (m_pointCount < 4) return;
    m_points[0] = MapAffine(0, 0);
    m_points[1] = MapAffine(m_width, 0);
    m_points[2] = MapAffine(m_width, m_height);
    m_points[3] = MapAffine(0, m_height);
}

void C_TItemTextSprite::Draw()
{
    if (!BeginDraw()) {
        EndDraw();
        return;
    }
    if (!m_shown) return;
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const bool painting = widget && widget->GetPainter() && widget->GetPainter()->isActive();
    if (painting && !IsOffScreen(4) && m_hasTextFont && !m_text.isEmpty()) {
        // A copy, so the styles switched on below never stick to the stored fonts.
        QFont font = m_changing && !m_keepSmoothFont && m_fastFont ? *m_fastFont : m_textFont;
        if (m_underlineOn) font.setUnderline(true);
        if (m_italicOn) font.setItalic(true);
        if (m_boldOn) font.setBold(true);
        const QColor& color = IsSecondColorInUse() ? m_secondColor : m_color;
        widget->SetSmooth(!m_changing);
        // The painted glyphs bound the next invalidation.
        widget->DrawText(m_globalTransform, color, font, TextRect(), m_text, m_drawTextFlags | m_alignmentFlags,
                         m_shadowSwitch, m_previousScreenRect);
    }
    EndDraw();
}

void C_TItemTextSprite::DrawTo(C_TExportPainter& painter)
{
    if (!m_shown || !m_hasTextFont || m_text.isEmpty()) return;
    const int flags = m_drawTextFlags | m_alignmentFlags;
    if (m_underlineOn || m_italicOn || m_boldOn)
        painter.DrawStyledText(m_globalTransform, m_color, m_textFont, TextRect(), m_text, flags, m_shadowSwitch,
                               m_underlineOn, m_italicOn, m_boldOn);
    else if (painter.GetPainter())
        painter.DrawText(m_globalTransform, m_color, m_textFont, TextRect(), m_text, flags, m_shadowSwitch);
}

void C_TItemTextSprite::DrawForExport(C_TExportPainter& painter)
{
    if (!m_shown) return;
    if (m_hasTextFont) DrawTo(painter);
    DrawChildrenForExport(painter);
}
