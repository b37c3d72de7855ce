#pragma once
#include <QString>
#include <QStringList>

// The outside programs that turn documents into page pictures, on Linux: mupdf's "mutool"
// (page count, page size and page renders of PDF, XPS and CBZ files) and LibreOffice's
// "soffice" (office files to PDF), found once per call, and the argument lists they are run
// with. Every file handed over is made absolute, so that no argument naming a file starts
// with "-"; each name is one argument, whatever it holds, as no shell reads the list.
//
// Threads: any; it keeps no state.
class C_TDocumentTools
{
public:
    static constexpr char kMutool[] = "mutool";
    static constexpr char kSoffice[] = "soffice";
    // The project's measuring script for the documents "mutool info" does not read (XPS,
    // CBZ), shipped beside the program: it prints what "info -M" prints of a PDF.
    static constexpr char kPageInfoScript[] = "pageinfo.js";
    // The side of the square the measuring render of page 1 fits in.
    static constexpr int kMeasureSide = 1350;

    // The program of that name in the application folder when it is there and executable,
    // else the one the search path gives; empty when there is none.
    static QString FindProgram(const QString& name);
    static QString Mutool() { return FindProgram(QString::fromLatin1(kMutool)); }
    static QString Soffice() { return FindProgram(QString::fromLatin1(kSoffice)); }
    static QString PageInfoScript();

    // mutool's arguments for the page count and the media boxes, printed on standard output:
    // "info -M <path>" for a PDF, "run <script> <path>" for the other kinds.
    static QStringList InfoArguments(const QString& path);
    // Page 1 fit inside kMeasureSide × kMeasureSide, written to output as PNG.
    static QStringList MeasureArguments(const QString& output, const QString& path);
    // Page (counted from 1) fit inside width × height, as the preview's or the page's quality.
    static QStringList PreviewArguments(int width, int height, const QString& output, const QString& path, int page);
    static QStringList PageArguments(int width, int height, const QString& output, const QString& path, int page);

    // soffice's arguments for a PDF of source, written into outputFolder as "<complete base
    // name>.pdf", with the private profile of profileFolder: a LibreOffice the user runs does
    // not take the request, and the profile keeps the default macro security.
    static QStringList OfficeArguments(const QString& profileFolder, const QString& outputFolder, const QString& source);

    // The program and its arguments as one line, for the log only.
    static QString CommandLine(const QString& program, const QStringList& arguments);

private:
    static QStringList DrawArguments(const char* gamma, const char* antialias, int width, int height,
                                     const QString& output, const QString& path, int page);
};
