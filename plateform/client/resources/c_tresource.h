#pragma once
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <QtGlobal>

class C_TResourceImage;

// One resource of the table. The body is a stand-in until resources are built: tests fill
// its fields in memory.
class C_TResource
{
public:
    Q_DISABLE_COPY(C_TResource)
    enum Type { TImage = 1, TStream = 5, TFramedStream = 7, TFont = 9 };
    static constexpr quint8 kStoredLocally = 4;

    C_TResource(quint32 id, int type, const QString& name = QString()) : m_id(id), m_type(type), m_name(name) {}
    virtual ~C_TResource() = default;

    int GetType() const { return m_type; }
    quint32 GetID() const { return m_id; }
    QString GetName() const { return m_name; }
    // Images take both states from their parent image.
    quint8 GetLoadedFlag() const;
    virtual bool IsReady() const { return true; }
    quint8 GetInUseFlag() const;
    // Clears the in-use state when a release was asked.
    void RefreshInUseFlag()
    {
        if (m_releaseAsked) m_inUse = 0;
    }
    virtual void RequestData() {}
    // Marks the resource and its parents as seen.
    void MarkSeen();

    quint32 m_id;
    int m_type;
    QString m_name;
    quint8 m_loaded = 0;
    quint8 m_inUse = 0;
    bool m_releaseAsked = false;
    int m_requestCount = 0;
    C_TResourceImage* m_parentImage = nullptr;  // not owned; none for a root image
    int m_frameIndex = -1;
    int m_rectX = 0;
    int m_rectY = 0;
    int m_frameValues[3] = {0, 0, 0};
    QColor m_color;  // invalid when not set
    quint8 m_displayOption = 0;
    bool m_seen = false;
    quint8 m_location = 0;
    bool m_shared = false;  // a local bitmap flagged for sharing
    QList<QRect> m_frames;  // type-7 streams
};

// Resources travel by pointer in a QVariant.
Q_DECLARE_METATYPE(C_TResource*)
