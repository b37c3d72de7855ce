#pragma once
#include <QtGlobal>

#include <atomic>

class QPixmap;

// The hit-test shape of a picture: one bit per 2 x 2 pixels, set where the picture is opaque.
// Bit n is bit (n mod 32) of word n / 32; the cell (c, r) is n = c + r x ((width + 1) / 2).
// Shared by reference counts like textures (atomic, for the same reason). Counts under
// "C_TBitMask" in the instance counters.
class C_TBitMask
{
public:
    // All bits clear, count 0.
    C_TBitMask(int width, int height);
    ~C_TBitMask();
    C_TBitMask(const C_TBitMask&) = delete;
    C_TBitMask& operator=(const C_TBitMask&) = delete;

    // A new mask of the pixmap with count 1, or null without a pixmap.
    static C_TBitMask* FromAlphaMask(const QPixmap* pixmap);
    // Sets the opaque cells of a rectangle of the pixmap; never clears a bit.
    void FromAlphaMask(const QPixmap& pixmap, int x, int y, int width, int height);
    // False outside the picture; else the bit of the cell of (x, y).
    bool Test(int x, int y) const;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetWordCount() const { return m_wordCount; }
    const quint32* GetBits() const { return m_bits; }

    // The count after the change.
    int AddRef();
    int Release();
    int GetRefCount() const;

private:
    int m_width;
    int m_height;
    int m_wordCount;
    std::atomic<int> m_refCount{0};
    quint32* m_bits = nullptr;  // owned
};
