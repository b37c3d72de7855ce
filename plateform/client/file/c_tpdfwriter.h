#pragma once
#include <QString>
#include <QtGlobal>

#include <memory>

class C_TSave;
class QImage;
class QPainter;
class QPdfWriter;
class QSaveFile;

// A PDF document of pictures, one page per picture, each page sized to its picture at 200
// dots per inch without margins; the document's creator is "Qellan". The file is written
// beside its final name and takes that name only when the writer is deleted after at least
// one page: a document that fails half way leaves no file, nor harms an older one.
// GUI thread (Qt's PDF writer paints).
class C_TPDFWriter
{
public:
    static constexpr int kResolution = 200;

    // Neither is owned. The save is the one the document belongs to; null stands for the
    // built-in default record.
    C_TPDFWriter(const QString& folder, const C_TSave* save);
    // Completes the document.
    ~C_TPDFWriter();
    C_TPDFWriter(const C_TPDFWriter&) = delete;
    C_TPDFWriter& operator=(const C_TPDFWriter&) = delete;

    // The document is folder + name; the folder is made when missing. False, with an error
    // line, when the file cannot be opened or a document is open already.
    bool Open(const QString& name);
    // Adds a page showing the picture; false (nothing added) before Open or for an empty
    // picture.
    bool AddImagePage(const QImage& picture);
    int GetPageCount() const { return m_pages; }
    QString GetPath() const { return m_path; }

private:
    QString m_folder;
    const C_TSave* m_save;  // not owned; may be null
    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<QPainter> m_painter;
    int m_pages = 0;
};
