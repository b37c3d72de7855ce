#pragma once
#include "c_tresourcelocalfile.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QtGlobal>

class C_TBitMask;
class C_TTexture;

// A picture (kind 1, TBitmap): loaded on demand from its file, received as data (a
// quarter-size preview, then the full picture), given in memory, or a rectangle (possibly
// nine-sliced) of a root picture. Its texture and bit mask are counted references; the
// destructor gives them back through the manager's ReleaseTexture.
class C_TResourceImage : public C_TResourceLocalFile
{
public:
    static constexpr quint16 kUnset = 0xFFFF;  // sizes not loaded yet, border 1: no nine-slice
    static constexpr int kMaxSize = 4096;      // larger pictures get no texture

    C_TResourceImage(C_TResourceManager* manager, qint32 location);
    // A sub-image of the source (of its root when the source is a sub-image itself).
    C_TResourceImage(C_TResourceManager* manager, const C_TResourceImage* source);
    ~C_TResourceImage() override;

    // ---- overrides
    // The root's flags.
    bool IsLive() const override;
    bool IsInUse() const override;
    bool TakeChanged() override;
    void SetInUse(bool inUse) override;
    bool TakeRelease() override;
    // Entries 1 and 2.
    C_TSynchResource* ToSynchItem(quint64 user) const override;
    bool FromSynchItem(const C_TSynchResource* form) override;
    void RequestData() override;
    void CopyTextureTo(C_TResource* other) const override;
    // A copy for a save off the GUI thread: it shares the texture, keeps the preview flag and
    // the foreign-path mark, and a picture held only in memory also gets the QImage of its
    // texture, so that Save there touches no QPixmap. Runs on the GUI thread.
    C_TResource* Clone(C_TResourceManager* target) const override;

    // ---- pictures
    // The root's texture after loading it; null when there is none.
    C_TTexture* GetPixmap();
    // Null with the no-mask flag (here or on the parent); else the root's mask after loading.
    C_TBitMask* GetBitMask();
    // The stored 16-bit sizes (loading first when both are unset).
    int GetWidth();
    int GetHeight();
    void LoadRessource();
    // A picture received from other users: a preview (full false) or the full picture.
    void LoadFromData(const QByteArray& data, bool full);
    // Replaces the picture by one given in memory.
    void SetImage(const QImage& image);
    // Turns a sub-image into a tinted root of its own.
    void SetColor(const QColor& color, bool overlay);
    // Writes the picture into a save folder and renames the path; false when nothing is saved.
    // Copies its file, or writes the picture from memory when there is no file or the path is
    // foreign. Off the GUI thread only a clone's image or a file is read. A sub-picture writes
    // its own part of the root as a PNG, so that it can come back as a picture of its own.
    bool Save(const QString& folder);
    // Frees the root's texture when nobody else needs it.
    bool UnloadTexture();
    void MarkSeen();
    bool IsSeen() const;
    void UpdateBitMask(int x, int y, int width, int height);

    // ---- fields
    // The root picture of a sub-image; null for a root.
    C_TResourceImage* GetParent() const { return m_parent; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetRect(int x, int y, int width, int height);
    void SetSize(int width, int height);
    void SetBorders(int border1, int border2, int border3, int border4);
    int GetBorder1() const { return m_border1; }
    int GetBorder2() const { return m_border2; }
    int GetBorder3() const { return m_border3; }
    int GetBorder4() const { return m_border4; }
    bool HasNineSlice() const { return m_border1 != kUnset; }
    bool IsSubImage() const { return m_parent != nullptr || HasNineSlice(); }
    void SetSpriteFlag(bool on) { m_spriteFlag = on ? 1 : 0; }
    bool GetSpriteFlag() const { return m_spriteFlag != 0; }
    void SetReducedCopies(bool on) { m_reducedCopies = on ? 1 : 0; }
    bool GetReducedCopies() const { return m_reducedCopies != 0; }
    void SetCornerRounding(qint16 rounding) { m_cornerRounding = rounding; }
    qint16 GetCornerRounding() const { return m_cornerRounding; }
    void SetNoMask(bool on) { m_noMask = on ? 1 : 0; }
    bool GetNoMask() const { return m_noMask != 0; }
    bool IsPreview() const { return m_preview != 0; }
    bool HasLoadFailed() const { return m_loadFailed != 0; }
    // The colour the scene object applies; invalid for none.
    QColor GetColor() const { return m_color; }
    // This image's own texture and mask, without loading (null for a sub-image).
    C_TTexture* GetTexture() const { return m_texture; }
    C_TBitMask* GetOwnBitMask() const { return m_bitMask; }

protected:
    // Sizes, mask and flags after a new texture.
    void OnTextureLoaded();
    void BuildReducedTextures();
    // Gives texture and mask back (through the manager's ReleaseTexture) and clears both.
    void ReleasePicture();
    // A sub-picture's rectangle of its root's picture (a clone's image, the texture on the
    // GUI thread, else the root's file); null when there is none.
    QImage PartOfRoot();
    // The image itself, or its parent.
    C_TResourceImage* Root();
    const C_TResourceImage* Root() const;

    C_TTexture* m_texture = nullptr;  // counted
    C_TBitMask* m_bitMask = nullptr;  // counted
    C_TResourceImage* m_parent = nullptr;
    quint16 m_x = 0;
    quint16 m_y = 0;
    quint16 m_width = kUnset;
    quint16 m_height = kUnset;
    quint16 m_border1 = kUnset;
    quint16 m_border2 = kUnset;
    quint16 m_border3 = kUnset;
    quint16 m_border4 = kUnset;
    qint16 m_cornerRounding = 0;
    quint8 m_reducedCopies = 0;
    quint8 m_spriteFlag = 0;
    quint8 m_preview = 0;
    quint8 m_loadFailed = 0;
    quint8 m_noMask = 0;
    quint8 m_seen = 0;
    QColor m_color;
    // A clone's copy of a picture held only in memory, for Save off the GUI thread.
    QImage m_image;
};
