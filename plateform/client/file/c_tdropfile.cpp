#include "c_tdropfile.h"

#include "c_tplaceholderjournal.h"

#include <QImage>

C_TDropfile::~C_TDropfile()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDropfile::~C_TDropfile"));
}

void C_TDropfile::DropImage(const QImage& image, bool fromPaste)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDropfile::DropImage(%1x%2,%3)")
                                      .arg(image.width())
                                      .arg(image.height())
                                      .arg(C_TPlaceholderJournal::Bool(fromPaste)));
}

void C_TDropfile::CancelConversion(quint32 itemId)
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TDropfile::CancelConversion(%1)").arg(itemId));
    m_cancelled.append(itemId);
}
