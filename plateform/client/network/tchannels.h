#pragma once

// The room-server channels and the server connection kinds. A room-server connection's
// kind is its channel number; the contact server's connection is a kind of its own.
namespace TChannel {

enum Number : int {
    kLogical = 0,      // the shared table's messages, through the logical client
    kAudio = 1,        // SOUND_BUFFER
    kVideo = 2,        // VIDEO_BUFFER and the video stream messages
    kApplication = 3,  // reserved: the manager opens no connection and makes no client for it
    kFile = 4,         // resource data
    kCount = 5,        // room-server channels 0 to 4
    kContact = 5,      // the contact-server connection's kind; not a room-server channel
};

}  // namespace TChannel
