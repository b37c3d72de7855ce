#pragma once
#include <QString>
#include <QtGlobal>

class C_TConverter;
struct PageJob;

// What a document converter's thread hands to the object that started it (the drop object):
// the measuring result, the pages, the end of its thread, the high-definition pictures.
//
// Threads: every operation is called on the converter's thread, never with the converter's
// own mutex held; the owner guards what it keeps with its own lock.
class I_TConverterOwner
{
public:
    virtual ~I_TConverterOwner() = default;

    // The document is measured (code 0: its page count and page size are set) or its
    // measuring failed (code 0, or the office converter's exit code).
    virtual void ReportConverterInfo(C_TConverter* converter, int code) = 0;
    // A page, or the end of the document (page index -1); the owner takes the job.
    virtual void AddPageJob(PageJob* job) = 0;
    // The converter of that document ends its thread.
    virtual void RemoveConverter(quint32 docId) = 0;
    // A high-definition page picture asked for, at that path (a file that may not exist).
    virtual void OfferPageImage(const QString& path) = 0;
};
