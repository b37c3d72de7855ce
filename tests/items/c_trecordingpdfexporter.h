#pragma once
// A report exporter that keeps every page and note handed to it, in order, and can run a
// check while a page is handed over (the export is still running then).
#include "i_tpdfexporter.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class C_TRecordingPdfExporter : public I_TPDFExporter
{
public:
    struct S_TPage
    {
        QImage picture;
        QString title;
        int index = 0;
        QString kind;
    };
    struct S_TNote
    {
        QString text;
        QString kind;
        QString title;
    };

    explicit C_TRecordingPdfExporter(quint8 zone = 1) : m_zone(zone) {}

    void AddNote(const QString& text, const QString& kind, const QString& title) override
    {
        m_notes.append({text, kind, title});
    }
    void AddPage(const QImage& picture, const QString& title, int index, const QString& kind) override
    {
        m_pages.append({picture, title, index, kind});
        if (m_onPage) m_onPage(m_pages.last());
    }
    quint8 GetZone() override { return m_zone; }

    QStringList Titles() const
    {
        QStringList out;
        for (const S_TPage& page : m_pages) out << page.title;
        return out;
    }

    quint8 m_zone;
    QList<S_TPage> m_pages;
    QList<S_TNote> m_notes;
    std::function<void(const S_TPage&)> m_onPage;
};
