#pragma once
#include "s_tpacketdescription.h"

#include <QByteArray>
#include <QString>

// One end of a resource-data transfer: the sender that cuts the data into packets, or a
// receiver that puts them back together.
class I_TPacketizer
{
public:
    // GetKind.
    enum E_TKind
    {
        kPacketizer = 0,
        kUnPacketizer = 1,
        kPacketDispatcher = 2,
        kStreamer = 3,
    };
    // GetState: 0 on creation and after Reset.
    enum E_TState
    {
        kReady = 0,
        kNoTemporaryFile = 1,  // the receiver keeps the bytes in memory instead
        kUnreadableSource = 2,
        kCorrupt = 3,  // bad packet index or size, MD5 mismatch, source changed size
    };

    // The most bytes one QByteArray holds (INT_MAX less its header, kept with a margin): data
    // beyond it is never asked of memory.
    static constexpr qint64 kMaxInMemoryBytes = 0x7FFFFFFF - 64;

    virtual ~I_TPacketizer() = default;
    virtual int GetKind() const = 0;
    virtual s_TPacketDescription GetDescription() const = 0;
    virtual int GetPacketCount() const = 0;
    // Bytes handed out (sender) or received (receiver) so far; 64-bit, as offsets pass 2 GiB.
    virtual qint64 GetProgressBytes() const = 0;
    virtual bool IsInMemory() const = 0;
    virtual QByteArray GetData() = 0;
    virtual QString GetFileName() const = 0;
    virtual bool IsValid() = 0;
    virtual void Reset() = 0;
    virtual int GetState() const = 0;
};
