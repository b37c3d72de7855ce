#pragma once
#include "i_tpacketizer.h"

class S_TResourceData;

// The receiving end: packets arrive as RESOURCE_DATA (163) messages.
class I_TUnPacketizer : public I_TPacketizer
{
public:
    // Stores one packet; false (nothing changed) without a message.
    virtual bool AddPacket(const S_TResourceData* packet) = 0;
    virtual bool HasData() const = 0;
    // The first missing range, in the form of ASK_UPLOAD_RESOURCE_DATA_PART's offset and
    // packet count; false when the state is not 0 or nothing is missing.
    virtual bool GetMissing(quint32& first, quint32& count) = 0;
};
