#pragma once
#include "i_tproperty.h"
#include "i_tserialize.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

class QIODevice;

// A typed property of an item, and the process-wide naming of property ids.
//
// What the property asks of its owner item (none for an owner-less property, whose log
// texts show "NULL"): CanWrite() before a shared write, GetID() for log texts, SetType(u8)
// when the resource type (property 4) is written, ChangeProperty(id, index, value, local)
// in its QString / float / bool / qint32 form after a real change (false vetoes it), and
// MarkPropertyChanged(id) after a silent change of a shared property.
//
// Byte form: u16 type, u16 count, then the elements (i32 / f32 little-endian, one byte per
// bool, texts as u16 length + UTF-8).
//
// Threads: a property lives on the GUI thread. The name registry is shared with the item
// file's save workers and is guarded by one mutex (see the .cpp).
class C_TProperty : public I_TProperty, public I_TSerialize
{
public:
    // Longest text a cell keeps: in characters, and in UTF-8 bytes so that a text always
    // fits its u16 length field with room to spare.
    static constexpr int kMaxTextChars = 60000;
    static constexpr int kMaxTextBytes = 60000;

    C_TProperty(quint16 id, I_TItem* item, qint32 type, quint16 count, bool local);
    ~C_TProperty() override;
    C_TProperty(const C_TProperty&) = delete;
    C_TProperty& operator=(const C_TProperty&) = delete;

    // ---- I_TSerialize -------------------------------------------------------------------
    QByteArray Serialize() const override;
    quint32 GetSerializedSize() const override;
    // A raw load: no write check, no access check, no notification. Fewer than 4 bytes:
    // false, nothing changed. A form of another type first drops every cell. A cut form
    // answers false and keeps the new count and the elements read so far.
    bool Deserialize(const QByteArray& bytes) override;
    C_TProperty* Clone() const override;

    // ---- I_TProperty --------------------------------------------------------------------
    qint32 GetType() const override { return m_type; }
    quint16 GetSize() const override { return m_count; }
    void SetID(quint16 id) override { m_id = id; }
    quint16 GetID() const override { return m_id; }
    I_TItem* GetItem() const override { return m_item; }
    bool IsLocal() const override { return m_local; }
    bool IsShared() const override { return !m_local; }
    bool Resize(quint16 count) override;

    bool SetString(qint32 index, const QString& text, bool silent = false) override;
    bool SetDouble(qint32 index, float value, bool silent = false) override;
    bool SetBool(qint32 index, bool value, bool silent = false) override;
    bool SetLong(qint32 index, qint32 value, bool silent = false) override;
    // Leaves out as it was when the cell holds no text.
    bool GetString(qint32 index, QString& out) const override;
    bool GetDouble(qint32 index, float& out) const override;
    bool GetBool(qint32 index, bool& out) const override;
    bool GetLong(qint32 index, qint32& out) const override;

    void Dump(QString& out) const override;
    bool IsEqual(const I_TProperty* other) const override;
    C_TProperty* CloneFor(I_TItem* item) const override;

    const QString& GetName() const { return m_name; }

    // ---- names --------------------------------------------------------------------------
    // Registered custom name, else the built-in name, else "PROPERTY_SPLINE_<id - 100>" for
    // 101 to 299, else "USER_PROPERTY_<id>".
    static QString GetPropertyName(quint16 id);
    // Registers a script-made name under its CRC-16 (X.25) and answers the id; 0 when the
    // name or its checksum is taken, or the checksum is 0 (id 0 is PROPERTY_FLAG).
    static quint16 GeneratePropertyID(const QString& name);
    // Writes "<hex id>#<name>\n" per registered id, ascending, into an opened device;
    // false when the device refuses the bytes.
    static bool SavePropertyNames(QIODevice* device);
    // Empties the registry (the controller does it when it leaves a table).
    static void ClearPropertyNames();

protected:
    // Runs before every getter and setter touches a cell; logs its refusals.
    bool CheckPropertyValue(qint32 type, qint32 index, bool isWrite) const;

private:
    // One element; which member is live follows m_type. A text is owned by its cell.
    union S_TCell {
        qint32 l;
        float d;
        bool b;
        QString* s;
    };

    QString ItemText() const;
    bool CanOwnerWrite() const;
    void FreeTexts(int from);
    // The text that a setter stores, after both cuts.
    static QString CutText(const QString& text);
    // A setter's changed value goes to the item, which may refuse it (`restore` then puts the
    // old one back); a silent change only marks a shared property as changed.
    template <typename T, typename Restore>
    void Announce(qint32 index, const T& value, bool silent, Restore restore);

    I_TItem* m_item;        // not owned
    qint32 m_type;
    QVector<S_TCell> m_cells;  // m_count cells
    quint16 m_id;
    quint16 m_count;
    QString m_name;
    bool m_local;
};
