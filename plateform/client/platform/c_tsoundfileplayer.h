#pragma once
#include <QString>

#include <functional>

// The operating system's synchronous sound-file player: plays a WAV file on the default sound
// output and returns when it has ended. It reads the file itself (RIFF, format and data
// chunks; 8-bit unsigned, 16, 24 or 32-bit signed or 32-bit float PCM, 1 to 8 channels);
// without a sound server, or with a file it cannot play, it returns at once with a WARNING.
// The player is a seam: another may be installed in its place.
class C_TSoundFilePlayer
{
public:
    using Player = std::function<void(const QString& path)>;

    static void Play(const QString& path);
    // An empty player restores the system's.
    static void Set(Player player);

    // The system's player itself.
    static void PlayWithServer(const QString& path);
};
