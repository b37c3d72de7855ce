#pragma once
#include <QMap>

class C_TBitmapStream;

// The bitmap streams by kind. The body is a stand-in until video is built: the two streams
// (1 the screen share, 2 the module-fed one) are made on first use, other kinds have none;
// StopAll and the deletion stop every stream, and the deletion deletes them.
class C_TBitmapStreamManager
{
public:
    C_TBitmapStreamManager() = default;
    ~C_TBitmapStreamManager();
    C_TBitmapStreamManager(const C_TBitmapStreamManager&) = delete;
    C_TBitmapStreamManager& operator=(const C_TBitmapStreamManager&) = delete;

    // Owned by the manager; null for a kind other than 1 and 2.
    C_TBitmapStream* GetBitmapStream(int kind);
    void StopAll();

private:
    QMap<int, C_TBitmapStream*> m_streams;  // owned, by kind
};
