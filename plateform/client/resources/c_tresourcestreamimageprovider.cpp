/*
 * Exchanges image streams between clients as whole pictures or changed tiles. On the producing
 * side a frame goes from PushFrame to SendFrame, which compares it with the stream's reference
 * picture and queues the changed tiles or one whole picture; SendPending then hands the queue to
 * the file channel on the GUI thread. A grant message allows the next unforced send, and an ask
 * message gets the whole reference again. On the receiving side Ret_TextureBuffer checks and
 * decodes a buffer, updates the reference and gives it to the stream resource. Both sides keep
 * their references in m_streams under m_mutex, which is released before a message is sent.
 */
#include "c_tresourcestreamimageprovider.h"

#include "timageencoding.h"
#include "c_tbandwitdthmanager.h"
#include "c_tcalltrace.h"
#include "c_tdllremotecontrol.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcemanager.h"
#include "i_tmessageemitter.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tasktexture.h"
#include "s_tdispatchmessage.h"
#include "s_treceivetexture.h"
#include "s_tsplittedtexturebuffer.h"
#include "tchannels.h"
#include "tguithread.h"
#include "tlog.h"

#include <QBuffer>
#include <QImageReader>
#include <QObject>
#include <QPainter>

#include <cmath>

namespace {
// Tunables of the tile exchange.
struct S_TTileConfig
{
    int m_tileSize = 64;           // tile edge in pixels
    int m_maxSide = 4096;          // larger pictures are scaled down, larger received ones refused
    int m_tooManyPercent = 33;     // beyond this share of changed tiles one full picture is cheaper
    int m_maxFullCount = 18;       // cap of the full-picture counter
    int m_lowColourJpgCount = 10;  // JPG full pictures before low-colour mode may start ...
    int m_lowColourFullCount = 9;  // ... with more full pictures than this
};
constexpr S_TTileConfig kConfig{};
const QString kRet = QStringLiteral("C_TResourceStreamImageProvider::Ret_TextureBuffer() > ");

// The comparison's sampling phases, (x parity, y parity): four calls cover every pixel.
constexpr int kPhases[4][2] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};

// 4 bits a channel: each channel becomes its high nibble repeated (a multiple of 17).
void ReduceToRgb444(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // 0x81 and 0x8E both become 0x88, so differences inside a high nibble vanish. Alpha is
            // kept as it is.
            line[x] = qRgba((qRed(p) >> 4) * 17, (qGreen(p) >> 4) * 17, (qBlue(p) >> 4) * 17, qAlpha(p));
        }
    }
}

// The tile's rectangle in a grid of cols × rows tiles of edge size over width × height: the
// last column and row take the pixels beyond the last whole tile.
QRect TileRect(int index, int cols, int rows, int size, int width, int height)
{
    // Indices run down the columns. With 200 × 130 pixels and size 64 there are 3 columns and 2
    // rows; index 5 is column 2, row 1, so the rectangle starts at (128, 64) and measures 72 × 66,
    // reaching the picture's edges. FindChangedTiles numbers its tiles the same way, and both ends
    // must agree on it.
    const int column = index / rows;
    const int row = index % rows;
    const int w = column == cols - 1 ? size + width % size : size;
    const int h = row == rows - 1 ? size + height % size : size;
    return QRect(column * size, row * size, w, h);
}

C_TResourceManager* Manager()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}

I_TSequencerClient* FileChannel()
{
    I_TServersManager* servers = I_TServersManager::Get();
    return servers ? servers->GetSequencerClient(TChannel::kFile) : nullptr;
}

// A stream resource this client produces (type 7, in use), looked up on the GUI thread.
C_TResource* ProducedStream(quint32 id)
{
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    // PushFrame sets the in-use flag, so a stream that is only received here does not answer asks
    // or collect grants through this test.
    if (!resource || resource->GetType() != I_TResource::TImageStream || !resource->IsInUse()) return nullptr;
    return resource;
}
}  // namespace

bool EstimatedImageSizeExceeds(int quality, quint32 width, quint32 height, quint32 size)
{
    // An empty side would lead to the logarithm of zero and a division by zero. True makes the
    // callers keep the PNG.
    if (width == 0 || height == 0) return true;
    // The callers pass sides of at most 4096, so the product stays within 2^24 and fits 32 bits.
    const quint32 n = width * height;
    const double pixels = double(n);
    // The exponential is pixels to the power 0.81. For a 64 × 64 tile at quality 50 it gives about
    // 843, the bracket about 2424 and the estimate about 3230 bytes: a PNG of 3000 bytes is kept,
    // one of 3500 is replaced by a JPG.
    const double estimate = (std::exp(0.81 * std::log(pixels)) * quality / 17.76 + 204800.0 / pixels) * 4.0 / 3.0;
    return estimate > double(size);
}

// The context object belongs to the thread that constructs it, and Post's queued calls run on that
// thread. This is why the provider has to be made on the GUI thread.
C_TResourceStreamImageProvider::C_TResourceStreamImageProvider()
    : m_guiContext(std::make_unique<QObject>()), m_remoteControl(std::make_unique<C_TDllRemoteControl>())
{
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) {
        emitter->Subscribe(this, S_TReceiveTexture::kType);
        emitter->Subscribe(this, S_TSplittedTextureBuffer::kType);
        emitter->Subscribe(this, S_TAskTexture::kType);
        emitter->Subscribe(this, S_TDispatchMessage::kType);
    }
}

C_TResourceStreamImageProvider::~C_TResourceStreamImageProvider()
{
    // Done while the members still exist, because ReceiveMessage uses the mutex, the maps and the
    // remote control.
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
}

// ---- I_ResourceContentProvider ---------------------------------------------------------------

void C_TResourceStreamImageProvider::ReceiveMessage(S_TMessage* message)
{
    TASSERT_GUI_THREAD();
    if (!message) return;
    switch (message->GetType()) {
    case S_TAskTexture::kType: {
        const auto* ask = dynamic_cast<const S_TAskTexture*>(message);
        if (!ask || !ProducedStream(ask->m_resID)) return;
        {
            // The inner scope ends before SendPending, which locks m_mutex itself. The explicit
            // SendPending is needed because Post queues no call when it runs on the GUI thread.
            C_TMutexLocker lock(&m_mutex);
            SendFullPicture(ask->m_resID, false);
        }
        SendPending();
        return;
    }
    case S_TReceiveTexture::kType: {
        const auto* grant = dynamic_cast<const S_TReceiveTexture*>(message);
        if (!grant || !ProducedStream(grant->m_resID)) return;
        C_TMutexLocker lock(&m_mutex);
        // Grants may pile up for one id, but they do not add up to several sends: the next picture
        // sent removes all of them.
        m_ready.append(grant->m_resID);
        return;
    }
    case S_TSplittedTextureBuffer::kType:
        if (const auto* buffer = dynamic_cast<const S_TSplittedTextureBuffer*>(message)) Ret_TextureBuffer(*buffer);
        return;
    case S_TDispatchMessage::kType: {
        const auto* dispatch = dynamic_cast<const S_TDispatchMessage*>(message);
        if (!dispatch || dispatch->m_messageID != S_TDispatchMessage::kRemoteControl) return;
        // Senders may end the number with the C string's terminator.
        QByteArray text = dispatch->m_buff;
        const int end = text.indexOf('\0');
        if (end >= 0) text.truncate(end);
        bool number = false;
        const qint32 id = QString::fromLatin1(text).trimmed().toInt(&number);
        // toInt also fails on an empty text, so an empty buffer is logged here and is not taken
        // for id 0.
        if (!number) {
            TLOG_WARNING(QStringLiteral("C_TResourceStreamImageProvider::ReceiveMessage() > not a remote control id : ")
                         + QString::fromLatin1(dispatch->m_buff.left(32).toHex()));
            return;
        }
        if (m_remoteControl->HasId(id)) m_remoteControl->Notify();
        return;
    }
    default:
        return;
    }
}

void C_TResourceStreamImageProvider::CheckMemory()
{
    TTRACE(QStringLiteral("C_TResourceStreamImageProvider::CheckMemory"));
}

void C_TResourceStreamImageProvider::CleanCacheFolder() {}

bool C_TResourceStreamImageProvider::HasResource(quint32 id) const
{
    C_TMutexLocker lock(&m_mutex);
    const auto found = m_streams.constFind(id);
    // An entry can exist without a picture, for instance after RemoveResource, so finding the id
    // is not enough.
    return found != m_streams.constEnd() && !found->m_reference.isNull();
}

void C_TResourceStreamImageProvider::RemoveResource(quint32 id)
{
    TTRACE(QStringLiteral("C_TResourceStreamImageProvider::RemoveResource(%1)").arg(id));
    // Declared before the lock, so it is destroyed after the unlock and the pixels are freed
    // outside the mutex. The null reference left behind makes the next SendFrame start over with a
    // forced whole picture.
    QImage dropped;
    C_TMutexLocker lock(&m_mutex);
    const auto found = m_streams.find(id);
    if (found != m_streams.end()) dropped.swap(found->m_reference);
}

int C_TResourceStreamImageProvider::GetResourceCount() const
{
    C_TMutexLocker lock(&m_mutex);
    int count = 0;
    for (const S_TStream& stream : m_streams)
        if (!stream.m_reference.isNull()) ++count;
    return count;
}

// ---- producer side ---------------------------------------------------------------------------

bool C_TResourceStreamImageProvider::PushFrame(quint32 id, const QImage& picture, int& outWidth, int& outHeight,
                                               bool force)
{
    C_TResourceManager* manager = Manager();
    if (!manager) return false;
    // The manager's lock covers only the lookup and the flag. It is given up before SendFrame
    // takes m_mutex, since the two are not to be held together.
    manager->Lock();
    C_TResource* resource = manager->GetMappedResource(id);
    if (!resource) {
        manager->Unlock();
        return false;
    }
    if (resource->GetType() == I_TResource::TImageStream) resource->SetInUse(true);
    manager->Unlock();

    const int side = kConfig.m_maxSide;
    const int w = picture.width();
    const int h = picture.height();
    // The smaller of the two ratios wins, so both sides fit. 8192 × 16384 gives 0.5 for the width
    // and 0.25 for the height, hence 2048 × 4096.
    double factor = 1.0;
    if (w > side) factor = double(side) / w;
    if (h > side && double(side) / h < factor) factor = double(side) / h;
    QImage image = factor < 1.0 ? picture.scaled(int(w * factor), int(h * factor), Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation)
                                : picture;
    // The comparison reads scan lines as 32-bit QRgb values, so the picture needs this format
    // before SendFrame sees it.
    image = image.convertToFormat(QImage::Format_ARGB32);
    outWidth = image.width();
    outHeight = image.height();

    QList<QRect> rectangles;
    // SendFrame may reduce the colours of image in place; the local stream below then shows the
    // same reduced picture.
    const bool sent = SendFrame(id, image, rectangles, force);
    if (IsGuiThread()) SendPending();
    // The frame was dropped or showed no change, so the local stream keeps its last picture. The
    // result is still true, because it only tells that the resource exists.
    if (!sent) return true;

    manager->Lock();
    // Looked up again because the manager was unlocked during the encoding and the resource may
    // have gone since.
    if (auto* stream = dynamic_cast<C_TResourceStream*>(manager->GetMappedResource(id))) {
        stream->SetFrame(image);
        if (auto* imageStream = dynamic_cast<C_TResourceImageStream*>(stream)) imageStream->AddParts(rectangles);
    }
    manager->Unlock();
    return true;
}

bool C_TResourceStreamImageProvider::SendFrame(quint32 id, QImage& image, QList<QRect>& rectangles, bool force)
{
    const QRect whole(0, 0, image.width(), image.height());
    C_TMutexLocker lock(&m_mutex);
    S_TStream& stream = m_streams[id];
    // A new or removed stream has nothing to compare with. Its counters start again from zero and
    // the picture goes out without waiting for a grant.
    if (stream.m_reference.isNull()) {
        stream.m_fullCount = 0;
        stream.m_jpgCount = 0;
        stream.m_lowColour = false;
        force = true;
    }
    // Low-colour mode needs both at least 10 JPG full pictures and a full-picture counter of 10 or
    // more. While the mode lasts, SendFullPicture leaves the JPG counter alone, so it is the
    // full-picture counter falling to 9 that ends it.
    const bool low = stream.m_jpgCount >= kConfig.m_lowColourJpgCount && stream.m_fullCount > kConfig.m_lowColourFullCount;
    // Leaving the mode takes one more off each counter, so that one busy frame does not bring it
    // straight back: 9 becomes 8, and two more are needed to reach 10. The forced picture replaces
    // the reduced reference with full colours.
    if (stream.m_lowColour && !low) {
        --stream.m_fullCount;
        --stream.m_jpgCount;
        force = true;
    }
    // Stored before any picture is sent, because SendFullPicture reads it to choose the format.
    stream.m_lowColour = low;
    // A forced picture needs no grant and is not compared, so the full-picture counter stays as it
    // is. It also returns before the colour reduction.
    if (force) {
        ResetPicture(id, image, true);
        rectangles = {whole};
        return true;
    }
    // Reduced before the comparison, so that changes inside a nibble do not mark tiles when the
    // reference is reduced as well.
    if (low) ReduceToRgb444(image);
    // Without a grant the frame is dropped before the comparison; neither the reference nor the
    // full-picture counter moves.
    if (!m_ready.contains(id)) return false;
    // FindChangedTiles reads both pictures at the same coordinates, so equal sizes are its
    // precondition.
    if (stream.m_reference.size() != image.size()) {
        ResetPicture(id, image, false);
        rectangles = {whole};
        return true;
    }
    const S_TChanges changes = FindChangedTiles(stream.m_reference, image);
    if (changes.m_tooMany) {
        // The cap bounds how long low-colour mode outlasts a busy period: from 18, nine
        // comparisons without too many changes bring the counter to 9.
        if (stream.m_fullCount < kConfig.m_maxFullCount) ++stream.m_fullCount;
        ResetPicture(id, image, false);
        rectangles = {whole};
        return true;
    }
    if (stream.m_fullCount > 0) --stream.m_fullCount;
    // Nothing is sent, so the grant is kept for a later frame.
    if (changes.m_tiles.isEmpty()) return false;

    const int size = kConfig.m_tileSize;
    // Both are at least 1 here: a picture without a whole tile has either gone out whole or shown
    // no change.
    const int cols = image.width() / size;
    const int rows = image.height() / size;
    const int quality = Quality();
    auto message = std::make_unique<S_TSplittedTextureBuffer>();
    message->m_resID = id;
    message->m_width = quint16(image.width());
    message->m_height = quint16(image.height());
    message->m_splitSize = quint16(size);
    QPainter painter(&stream.m_reference);
    // Source mode copies the alpha too. Blending a translucent tile over the old pixels would
    // leave the reference unlike the frame, and the tile would count as changed again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int index : changes.m_tiles) {
        const QRect rect = TileRect(index, cols, rows, size, image.width(), image.height());
        const QImage tile = image.copy(rect);
        rectangles.append(rect);
        S_TSplittedTextureBuffer::S_TPart part;
        part.m_index = quint16(index);
        part.m_data = EncodePicture(tile, "PNG", -1);
        part.m_format = kFormatPng;
        // The PNG is made first because its real size is what the JPG estimate is compared with.
        // The JPG is encoded only when it is not expected to be larger.
        if (!EstimatedImageSizeExceeds(quality, quint32(rect.width()), quint32(rect.height()),
                                       quint32(part.m_data.size()))) {
            part.m_data = EncodePicture(tile, "JPG", quality);
            part.m_format = kFormatJpg;
        }
        message->m_parts.append(part);
        // The tile's own pixels go into the reference, not the decoded JPG, so JPG loss does not
        // show up as a change in the next comparison.
        painter.drawImage(rect.topLeft(), tile);
    }
    painter.end();
    // One buffer uses up every grant held for the id; the next unforced one waits for a new
    // RECEIVE_TEXTURE.
    m_ready.removeAll(id);
    Post(std::move(message));
    return true;
}

C_TResourceStreamImageProvider::S_TChanges C_TResourceStreamImageProvider::FindChangedTiles(const QImage& reference,
                                                                                            const QImage& image)
{
    // Each call samples one pixel in four. A change of a single pixel may therefore be found only
    // by a later call, when its phase comes round.
    m_phase = (m_phase + 1) % 4;
    const int xOffset = kPhases[m_phase][0];
    const int yOffset = kPhases[m_phase][1];
    const int size = kConfig.m_tileSize;
    const int width = image.width();
    const int height = image.height();
    const int cols = width / size;
    const int rows = height / size;
    const int total = cols * rows;
    // 1920 × 1080 has 30 × 16 = 480 tiles and a threshold of 158, so the 159th changed tile stops
    // the search. Up to 3 tiles the threshold is 0, and one changed tile already sends the whole
    // picture.
    const int threshold = total * kConfig.m_tooManyPercent / 100;

    S_TChanges changes;
    auto differs = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(reference.constScanLine(y))[x]
               != reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    };
    if (total == 0) {
        // No whole tile: any difference sends the whole picture.
        for (int y = yOffset; y < height; y += 2)
            for (int x = xOffset; x < width; x += 2)
                if (differs(x, y)) {
                    changes.m_tooMany = true;
                    return changes;
                }
        return changes;
    }
    // A picture exactly one tile wide has splitSize equal to its width, which receivers read
    // as a whole picture: it always goes whole.
    if (width == size) {
        changes.m_tooMany = true;
        return changes;
    }

    QVector<bool> marked(total, false);
    int count = 0;
    // Returns true once the share is exceeded. Callers mark a tile at most once, otherwise the
    // count would be too high.
    auto mark = [&](int index) {
        marked[index] = true;
        ++count;
        return count > threshold;
    };
    // Whole tiles.
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r) {
            const int x0 = c * size;
            const int y0 = r * size;
            bool found = false;
            for (int y = y0 + yOffset; y < y0 + size && !found; y += 2)
                for (int x = x0 + xOffset; x < x0 + size; x += 2)
                    if (differs(x, y)) {
                        found = true;
                        break;
                    }
            if (found && mark(c * rows + r)) {
                changes.m_tooMany = true;
                return changes;
            }
        }
    }
    // TileRect gives the pixels beyond the last whole tile to the last column and row, so the
    // strips are compared apart and marked on those tiles. A width of 200 has its strip at 192,
    // with 4 sampling steps of 2 pixels.
    const int stripX = cols * size;
    const int stripY = rows * size;
    const int stripColumns = (width - stripX) / 2;
    const int stripRows = (height - stripY) / 2;
    // Right strip: the last column's tiles, rows of whole tiles.
    for (int r = 0; r < rows; ++r) {
        const int index = (cols - 1) * rows + r;
        // The tile is sent with its strip anyway; skipping it saves the comparison and keeps it
        // from being counted twice.
        if (marked[index]) continue;
        bool found = false;
        for (int y = r * size + yOffset; y < r * size + size && !found; y += 2)
            for (int k = 0, x = stripX + xOffset; k < stripColumns && x < width; ++k, x += 2)
                if (differs(x, y)) {
                    found = true;
                    break;
                }
        if (found && mark(index)) {
            changes.m_tooMany = true;
            return changes;
        }
    }
    // Bottom strip: the last row's tiles, columns of whole tiles.
    for (int c = 0; c < cols; ++c) {
        const int index = c * rows + rows - 1;
        if (marked[index]) continue;
        bool found = false;
        for (int k = 0, y = stripY + yOffset; k < stripRows && y < height && !found; ++k, y += 2)
            for (int x = c * size + xOffset; x < c * size + size; x += 2)
                if (differs(x, y)) {
                    found = true;
                    break;
                }
        if (found && mark(index)) {
            changes.m_tooMany = true;
            return changes;
        }
    }
    // Bottom-right corner: the last tile.
    if (!marked[total - 1]) {
        bool found = false;
        for (int k = 0, y = stripY + yOffset; k < stripRows && y < height && !found; ++k, y += 2)
            for (int j = 0, x = stripX + xOffset; j < stripColumns && x < width; ++j, x += 2)
                if (differs(x, y)) {
                    found = true;
                    break;
                }
        if (found && mark(total - 1)) {
            changes.m_tooMany = true;
            return changes;
        }
    }
    // Collected from the marks rather than when found, since the strips can mark lower indices
    // after higher ones.
    for (int index = 0; index < total; ++index)
        if (marked[index]) changes.m_tiles.append(index);
    return changes;
}

void C_TResourceStreamImageProvider::ResetPicture(quint32 id, const QImage& image, bool forced)
{
    // Replaced before the send, because SendFullPicture encodes the reference and not a picture
    // passed to it.
    m_streams[id].m_reference = image.convertToFormat(QImage::Format_ARGB32);
    m_ready.removeAll(id);
    SendFullPicture(id, forced);
}

void C_TResourceStreamImageProvider::SendFullPicture(quint32 id, bool forced)
{
    const auto found = m_streams.find(id);
    // An ask can arrive before the first frame or after RemoveResource; it then gets no answer.
    if (found == m_streams.end() || found->m_reference.isNull()) return;
    S_TStream& stream = *found;
    const QImage& picture = stream.m_reference;
    const int quality = Quality();
    S_TSplittedTextureBuffer::S_TPart part;
    // These pictures skip the PNG trial and leave the JPG counter alone. Only the free choice
    // below moves it: up when JPG wins, down to no less than 0 when PNG does. It thus tells how
    // often the content suited JPG.
    if (forced || stream.m_lowColour) {
        part.m_format = kFormatJpg;
        part.m_data = EncodePicture(picture, "JPG", quality);
    } else {
        part.m_data = EncodePicture(picture, "PNG", -1);
        if (EstimatedImageSizeExceeds(quality, quint32(picture.width()), quint32(picture.height()),
                                      quint32(part.m_data.size()))) {
            part.m_format = kFormatPng;
            if (stream.m_jpgCount > 0) --stream.m_jpgCount;
        } else {
            part.m_format = kFormatJpg;
            part.m_data = EncodePicture(picture, "JPG", quality);
            ++stream.m_jpgCount;
        }
    }
    auto message = std::make_unique<S_TSplittedTextureBuffer>();
    message->m_resID = id;
    message->m_width = quint16(picture.width());
    message->m_height = quint16(picture.height());
    // A split size equal to the width is the mark of a whole picture, on which Ret_TextureBuffer
    // chooses its branch.
    message->m_splitSize = quint16(picture.width());
    message->m_parts.append(part);
    Post(std::move(message));
}

void C_TResourceStreamImageProvider::Post(std::unique_ptr<S_TSplittedTextureBuffer> message)
{
    // The caller holds m_mutex, so the outbox order is the order in which the references changed.
    // Receivers need that order, as tiles are painted over earlier pictures.
    m_outbox.push_back(std::move(message));
    // The GUI thread's own messages leave when its caller calls SendPending.
    if (m_sendPosted || IsGuiThread()) return;
    // One queued call empties the whole outbox, so further messages need none until SendPending
    // clears the flag.
    m_sendPosted = true;
    QMetaObject::invokeMethod(m_guiContext.get(), [this] { SendPending(); }, Qt::QueuedConnection);
}

void C_TResourceStreamImageProvider::SendPending()
{
    TASSERT_GUI_THREAD();
    std::deque<std::unique_ptr<S_TSplittedTextureBuffer>> out;
    {
        C_TMutexLocker lock(&m_mutex);
        // The queue is taken and the flag cleared under one lock: a message posted later finds the
        // flag down and queues its own call. Sending happens after the unlock, so producers are
        // not held up by the channel.
        out.swap(m_outbox);
        m_sendPosted = false;
    }
    I_TSequencerClient* client = FileChannel();
    // Without the channel the messages are dropped: the stream goes on as if they were sent.
    if (!client) return;
    for (const auto& message : out) client->TSendMessage(message.get());
}

int C_TResourceStreamImageProvider::Quality() const
{
    // Read at each use, so a changed compression setting takes effect with the next picture; the
    // default serves while there is no manager.
    const C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetScreenSharingCompression()
                     : C_TBandwitdthManager::kDefaults.m_screenSharingQuality;
}

bool C_TResourceStreamImageProvider::AskTexture(quint32 id)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TResourceStreamImageProvider::AskTexture(%1)").arg(id));
    I_TSequencerClient* client = FileChannel();
    // The result tells only about the request. The picture itself comes later as a message handled
    // by Ret_TextureBuffer.
    if (!client) return false;
    S_TAskTexture ask;
    ask.m_resID = id;
    ask.m_fullRes = false;
    return client->TSendMessage(&ask);
}

// ---- receiver side ---------------------------------------------------------------------------

void C_TResourceStreamImageProvider::Ret_TextureBuffer(const S_TSplittedTextureBuffer& message)
{
    const quint32 id = message.m_resID;
    C_TResourceManager* manager = Manager();
    // The cast gives null for an unknown id as well as for another class, so one test covers both.
    auto* stream = dynamic_cast<C_TResourceStream*>(manager ? manager->GetMappedResource(id) : nullptr);
    if (!stream || stream->GetType() != I_TResource::TImageStream) return;
    const QString resId = QStringLiteral(" resId : ") + QString::number(id);
    const int width = message.m_width;
    const int height = message.m_height;
    const int side = kConfig.m_maxSide;
    // Checked first, as these sizes bound everything decoded and painted below.
    if (width == 0 || height == 0 || width > side || height > side) {
        TLOG_ERROR(kRet + QStringLiteral("invalid texture size") + resId);
        return;
    }
    // The size its header claims, read before anything is decoded.
    auto headerSize = [](const QByteArray& bytes, const char* format) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // An unreadable header gives an invalid size, which fails the checks in both branches.
        return QImageReader(&buffer, format).size();
    };
    auto decode = [](const QByteArray& bytes, const char* format) {
        QImage image;
        image.loadFromData(bytes, format);
        return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
    };
    auto formatName = [](quint8 format) { return format == kFormatJpg ? "JPG" : "PNG"; };

    QList<QRect> changed;
    QImage published;
    // The width is not 0 here, so a split size of 0 goes to the tile branch and is refused there.
    if (message.m_splitSize == width) {
        if (message.m_parts.size() != 1) {
            TLOG_ERROR(kRet + QStringLiteral("Invalid message - should be full image texture and texture count is ")
                       + QString::number(message.m_parts.size()) + resId);
            return;
        }
        const S_TSplittedTextureBuffer::S_TPart& part = message.m_parts.first();
        if (part.m_format != kFormatJpg && part.m_format != kFormatPng) {
            TLOG_ERROR(kRet + QStringLiteral("unknown texture format ") + QString::number(part.m_format) + resId);
            return;
        }
        // The header must match the announced size exactly, since later tiles are placed by that
        // size.
        if (headerSize(part.m_data, formatName(part.m_format)) != QSize(width, height)) {
            TLOG_ERROR(kRet + QStringLiteral("invalid texture size") + resId);
            return;
        }
        QImage picture = decode(part.m_data, formatName(part.m_format));
        if (picture.isNull()) {
            TLOG_ERROR(kRet + QStringLiteral("cannot decode texture") + resId);
            return;
        }
        // Taken after the decoding, so the mutex is held only for the replacement.
        C_TMutexLocker lock(&m_mutex);
        m_streams[id].m_reference = picture;
        published = picture;
        changed.append(QRect(0, 0, width, height));
    } else {
        const int size = message.m_splitSize;
        // Guards the division by zero. A split size above either side gives 0 columns or rows and
        // is refused too.
        const int cols = size ? width / size : 0;
        const int rows = size ? height / size : 0;
        if (cols == 0 || rows == 0) {
            for (const S_TSplittedTextureBuffer::S_TPart& part : message.m_parts)
                TLOG_ERROR(kRet + QStringLiteral("invalid tile ") + QString::number(part.m_index) + resId);
            return;
        }
        C_TMutexLocker lock(&m_mutex);
        const auto found = m_streams.find(id);
        // Tiles make sense only over a picture of the same size. A receiver that joined late or
        // missed a size change asks for the whole picture instead.
        if (found == m_streams.end() || found->m_reference.size() != QSize(width, height)) {
            // Released by hand because AskTexture sends a message, which is not done under
            // m_mutex.
            lock.unlock();
            TLOG_ERROR(kRet + QStringLiteral("invalide texture size for recomposistion"));
            AskTexture(id);
            return;
        }
        QImage& reference = found->m_reference;
        QPainter painter(&reference);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const S_TSplittedTextureBuffer::S_TPart& part : message.m_parts) {
            if (part.m_format != kFormatJpg && part.m_format != kFormatPng) {
                TLOG_ERROR(kRet + QStringLiteral("unknown texture format ") + QString::number(part.m_format)
                           + QStringLiteral(" at index ") + QString::number(part.m_index) + resId);
                continue;
            }
            // Keeps TileRect inside the picture: 200 × 130 in tiles of 64 has 6 places, indices 0
            // to 5.
            if (part.m_index >= cols * rows) {
                TLOG_ERROR(kRet + QStringLiteral("invalid tile ") + QString::number(part.m_index) + resId);
                continue;
            }
            const QSize claimed = headerSize(part.m_data, formatName(part.m_format));
            // The bound is the whole picture, not the tile's place; it limits what gets decoded,
            // and the painting crops the rest.
            if (!claimed.isValid() || claimed.width() > width || claimed.height() > height) {
                TLOG_ERROR(kRet + QStringLiteral("invalid texture size") + resId);
                continue;
            }
            const QImage tile = decode(part.m_data, formatName(part.m_format));
            if (tile.isNull()) {
                TLOG_ERROR(kRet + QStringLiteral("cannot decode texture at index ") + QString::number(part.m_index)
                           + resId);
                // A bad part is left out and the others are still painted, so its place keeps the
                // old pixels.
                continue;
            }
            const QRect rect = TileRect(part.m_index, cols, rows, size, width, height);
            // A tile larger than its place paints its place only.
            painter.drawImage(rect.topLeft(), tile, QRect(QPoint(0, 0), rect.size()));
            changed.append(rect);
        }
        // Ended before the reference is copied, so that no painter is active on it.
        painter.end();
        published = reference;
    }
    // The stream keeps its own copy: the reference is painted into again by the next update.
    published.detach();
    // Runs after m_mutex is released, with the picture set before its changed rectangles are
    // added.
    stream->SetFrame(published);
    if (auto* imageStream = dynamic_cast<C_TResourceImageStream*>(stream)) imageStream->AddParts(changed);
    if (stream->GetWidth() != width || stream->GetHeight() != height) stream->SetSize(width, height);
}
