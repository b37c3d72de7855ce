#pragma once
// The resource manager's world with its providers made, for the video streams: stream
// resources, room users whose webcam shows a stream, RTP headers and VP8 payloads. The
// decoders are the stand-in's; frames reach the provider through their threads
// (C_TWRTCVideoDecoderProbe).
#include "c_olkuser.h"
#include "c_tresourcemanagerworld.h"
#include "c_tresourcestream.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tresourcestreamvideoproviderprobe.h"
#include "c_troom.h"
#include "c_twrtcvideodecoder.h"
#include "c_twrtcvideodecoderprobe.h"
#include "i_tresource.h"
#include "s_tnewuserdescription.h"
#include "s_trtpheader.h"
#include "s_tvideostream.h"

#include <QByteArray>

class C_TVideoStreamWorld : public C_TResourceManagerWorld
{
protected:
    void SetUp() override
    {
        C_TResourceManagerWorld::SetUp();
        ASSERT_TRUE(m_resources->InitSystemResources());
        m_videos = m_resources->GetVideoStreamProvider();
        ASSERT_NE(m_videos, nullptr);
        Log();
    }

    // A video-stream resource of the manager.
    quint32 NewStream()
    {
        const quint32 id = m_resources->CreateResource(I_TResource::TVideoStream, I_TResource::TLocal, QString(),
                                                       QString(), false, false, 0, 0);
        EXPECT_NE(id, 0u);
        return id;
    }
    C_TResourceStream* Stream(quint32 id) const
    {
        return dynamic_cast<C_TResourceStream*>(m_resources->GetMappedResource(id));
    }
    // A decoder started by a VIDEO_STREAM start.
    C_TWRTCVideoDecoder* Start(quint32 id, qint32 codec = S_TVideoStream::kCodecVP8, quint32 width = 640,
                               quint32 height = 480)
    {
        S_TVideoStream start;
        start.m_resID = id;
        start.m_codec = quint8(codec);
        start.m_width = width;
        start.m_height = height;
        start.m_start = true;
        m_videos->OnVideoStreamMessage(start);
        return Decoder(id);
    }
    C_TWRTCVideoDecoder* Decoder(quint32 id) const { return C_TResourceStreamVideoProviderProbe::Decoder(*m_videos, id); }

    // A room user at the slot whose webcam shows the stream.
    C_OLKUser* Enter(quint64 userId, quint8 slot, quint32 webcam)
    {
        S_TNewUserDescription user;
        user.m_user_ids = userId;
        user.name = QStringLiteral("U");
        user.slot = slot;
        C_TRoom* room = m_main->GetRoom();
        EXPECT_NE(room, nullptr);
        if (!room) return nullptr;
        room->OnNewUser(&user);
        C_OLKUser* entered = room->GetUserBySlot(slot);
        EXPECT_NE(entered, nullptr);
        if (entered) entered->SetWebcamID(qint32(webcam));
        return entered;
    }

    static S_TRtpHeader Header(quint32 ssrc, qint32 codec = S_TVideoStream::kCodecVP8, quint16 sequence = 0)
    {
        S_TRtpHeader header;
        header.m_ssrc = ssrc;
        header.m_codec = codec;
        header.m_payloadType = quint8(100 + codec - 2);
        header.m_sequenceNumber = sequence;
        header.m_width = 640;
        header.m_height = 480;
        return header;
    }
    // The smallest VP8 payload that parses: the descriptor of a partition start, then a
    // delta frame's first byte.
    static QByteArray Vp8() { return QByteArray::fromHex("1001020304"); }
    void Packet(const S_TRtpHeader& header, const QByteArray& payload = Vp8())
    {
        m_videos->RtpData(reinterpret_cast<const quint8*>(payload.constData()), payload.size(), header, 0);
    }

    // The log's lines without those of the media library's own log, which reports what its
    // parsers refuse in words of its own.
    static QStringList VideoLog()
    {
        QStringList out;
        for (const QString& line : Log())
            if (!line.contains(QStringLiteral("<WEBRTC>"))) out << line;
        return out;
    }

    C_TResourceStreamVideoProvider* m_videos = nullptr;
};
