#pragma once
#include <QString>

// File, folder and path-text helpers. Paths accept "/" and "\\" as separators unless a
// function says otherwise.

// Copies (or moves) the entries of source into target (a folder path ending with a
// separator). Folders are taken only when recursive; a folder is never copied into itself.
// True when every step succeeded.
bool CopyDirectory(const QString& source, const QString& target, bool move, bool overwrite, bool recursive);
// filters: endings separated by "," (lower case), "" for every file. False only when the
// top-level copy or target folder creation failed.
bool CopyFilteredDirectory(const QString& source, const QString& target, const QString& filters);
// Symbolic links inside the folder are removed, never followed. True when the folder is
// gone, or emptied when keepRoot.
bool DeleteDirectory(const QString& folder, bool keepRoot);
// Creates the folder with its missing parents, retrying after short pauses.
bool CreatePath(const QString& folder);
bool DirectoryExists(const QString& path);
// A folder that is not a symbolic link.
bool IsRealDirectory(const QString& path);
bool FileOrFolderExists(const QString& path);

// This platform has no short names: the path itself.
QString ShortPath(const QString& path);
// The path itself when a file or folder is there, "" otherwise.
QString LongPath(const QString& path);

// Folder part with its separator; "" without one.
QString GetFileDirectory(const QString& path);
QString GetFileName(const QString& path);
// Last component without its last extension.
QString GetFileBaseName(const QString& path);
// Lower-case extension with its dot; "" when none or 7 characters or longer.
QString GetFileExtension(const QString& path);
// Replaces the characters no file name may hold with "_", keeps 256 characters, trims.
QString SanitizeFileName(const QString& text);

// Standard folders, each ending with "/", computed on first use and then fixed.
QString GetAppDataLocation();
QString GetPicturesLocation();
QString GetDocumentsLocation();
// Machine-wide application-data folder without a trailing "/": QELLAN_COMMON_APPDATA when
// set, else "/var/lib".
QString GetCommonAppDataFolder();
// GetCommonAppDataFolder() + "/"; "" when that folder is unavailable.
QString GetCommonDataLocation();
