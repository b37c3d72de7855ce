#pragma once
#include <QString>

// One page of a converted document, or its end (m_pageIndex -1), that a converter hands to
// its owner's page-job queue; the owner frees it.
struct PageJob
{
    QString m_basePath;     // the page files are m_basePath + "_b.jpg" or "_b.png", and + "_s.jpg"
    int m_format = 1;       // of the "_b." file: 1 JPG, 2 PNG
    int m_pageCount = 0;
    int m_pageIndex = -1;   // 0-based; -1 ends the document
    int m_docId = 0;
    int m_width = 0;        // of the page picture; 0 × 0 when its renders failed
    int m_height = 0;
};
