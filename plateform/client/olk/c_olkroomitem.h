#pragma once
#include "s_troominfo.h"
#include "slb_typeid.h"

#include <QString>

// The scripts' form of a back-end room record plus one extra text (the room's GetInfo and
// SetInfo). Not registered with the script kit yet.
class C_OLKRoomItem
{
public:
    C_OLKRoomItem() = default;
    C_OLKRoomItem(const s_TRoomInfo& info, const QString& extraText) : m_info(info), m_extraText(extraText) {}

    const s_TRoomInfo& GetInfo() const { return m_info; }
    void SetInfo(const s_TRoomInfo& info) { m_info = info; }
    QString GetExtraText() const { return m_extraText; }
    void SetExtraText(const QString& text) { m_extraText = text; }

private:
    s_TRoomInfo m_info;
    QString m_extraText;
};
OLK_TYPE_NAME(C_OLKRoomItem, "class C_OLKRoomItem")
