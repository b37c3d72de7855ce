#pragma once
// What tests set and read of a document converter that its thread has not measured: the
// measured size and page count the drop object reads, and the cancel and document id it sets.
#include "c_tconverter.h"

class C_TConverterProbe
{
public:
    static void SetMeasured(C_TConverter& converter, const QString& source, int placeholderId, int pageCount,
                            int width, int height, bool hasAlpha)
    {
        converter.m_sourcePath = source;
        converter.m_placeholderId = placeholderId;
        converter.m_pageCount = pageCount;
        converter.m_width = width;
        converter.m_height = height;
        converter.m_hasAlpha = hasAlpha;
    }
};
