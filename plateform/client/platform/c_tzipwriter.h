#pragma once
#include <QByteArray>
#include <memory>

// The ZIP kit: one standard archive, DEFLATE, no password. Paths and entry names are 8-bit
// texts in the local encoding (UTF-8 here); entry names use "/" between their parts.
class C_TZipWriter
{
public:
    Q_DISABLE_COPY(C_TZipWriter)
    // Results of AddFolder, AddFile and Close.
    enum E_TResult {
        kOk = 0,
        kNotOpen = 1,           // Close already ran
        kEntryFailed = 2,       // the archive refused a new entry
        kSourceUnreadable = 3,  // missing, not a regular file, or a read failed
        kWriteFailed = 4        // writing the archive failed
    };

    // Closes the archive when Close was not called.
    ~C_TZipWriter();

    // Null when the file cannot be created. An existing file is replaced.
    static std::unique_ptr<C_TZipWriter> Create(const QByteArray& filePath);

    // The entry name without its trailing "/".
    int AddFolder(const QByteArray& entryName);
    int AddFile(const QByteArray& entryName, const QByteArray& sourcePath);
    // Writes the central directory and closes the file.
    int Close();

private:
    C_TZipWriter();

    struct S_TState;
    std::unique_ptr<S_TState> m_state;  // owned; QuaZip lives only in the .cpp
};
