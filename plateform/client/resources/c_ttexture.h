#pragma once
#include <QPixmap>
#include <QtGlobal>

#include <atomic>

// A picture with a reference count and five reduced copies (halves, quarters, sixths, eighths,
// tenths) for small drawing scales. Each holder adds one reference; the resource manager
// frees a texture whose count fell to zero (ReleaseTexture, then its next flush). The count
// is atomic: copies of the manager on save workers share textures with the live one.
// Counts under "C_TTexture" in the instance counters.
class C_TTexture : public QPixmap
{
public:
    static constexpr int kReducedCopies = 5;

    // A copy of the pixmap; a full picture.
    explicit C_TTexture(const QPixmap& pixmap);
    // An uninitialised picture of that size; not a full picture.
    C_TTexture(int width, int height);
    // A null picture, filled later by assignment or loading.
    explicit C_TTexture(bool fullPicture);
    // Deletes the reduced copies.
    ~C_TTexture() override;
    C_TTexture(const C_TTexture&) = delete;
    C_TTexture& operator=(const C_TTexture&) = delete;
    using QPixmap::operator=;

    // The count after the change.
    int AddRef();
    int Release();
    int GetRefCount() const;

    bool IsFullPicture() const { return m_fullPicture != 0; }
    void SetFullPicture(bool full) { m_fullPicture = full ? 1 : 0; }

    void BuildReducedCopies();
    bool HasReducedCopies() const { return m_reducedCopies != 0; }
    // Copy i (0 to 4), or null.
    C_TTexture* GetReducedTexture(int index) const;
    // The copy to draw at a scale, or the texture itself; the factor becomes the copy's
    // fraction of the full size (unchanged for the texture itself).
    C_TTexture* GetReducedCopy(float scale, float& factor);

private:
    std::atomic<int> m_refCount{0};
    quint8 m_fullPicture = 1;
    quint8 m_reducedCopies = 0;
    C_TTexture* m_reduced[kReducedCopies] = {};  // owned
};
