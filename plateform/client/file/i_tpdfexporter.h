#pragma once
#include <QImage>
#include <QString>
#include <QtGlobal>

// What writes one zone of a room into a report: the item export hands it the pictures of the
// zone's documents and the texts of its notes.
class I_TPDFExporter
{
public:
    virtual ~I_TPDFExporter() = default;
    // A note's text; kind is the class of the item it comes from, the title may be empty.
    virtual void AddNote(const QString& text, const QString& kind, const QString& title) = 0;
    // A picture of a document; index numbers it within its title (from 1), kind is the class
    // of the page item, empty for a diagram.
    virtual void AddPage(const QImage& picture, const QString& title, int index, const QString& kind) = 0;
    // The zone whose items are exported.
    virtual quint8 GetZone() = 0;
};
