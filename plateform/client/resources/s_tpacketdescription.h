#pragma once
#include <QByteArray>
#include <QtGlobal>

// What a receiver must know of a transfer before its first packet. Its fields travel in
// NEW_RESOURCE_DATA (160), whose u8 type is widened here.
struct s_TPacketDescription
{
    // m_type of the image provider's transfers.
    enum E_TTransferType : quint32
    {
        kImageData = 0,   // the full data of a picture
        kSharedFile = 1,  // a shared file
    };
    QByteArray m_md5;        // the 16 raw bytes of the data's MD5; empty for prepared packets
    quint32 m_dataSize = 0;  // bytes of the data
    quint32 m_resID = 0;     // the resource or shared file the data belongs to
    quint32 m_type = 0;      // chosen by the provider, carried through unchanged
};
