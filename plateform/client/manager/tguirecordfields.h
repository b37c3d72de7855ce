#pragma once
#include "tguimessagecodes.h"

#include <QString>
#include <QStringList>

// The texts of the core-to-GUI messages that carry several fields, TGuiMessage::kFieldSeparator
// between them. A record class T (derived from S_TGuiRecord<T>) lists its fields once, in
// template <class V> void Fields(V& v); the core writes the text and the window reads it by
// walking that list, so the two ends cannot disagree on the order or the count.
//
// Field kinds: Text (as it is), Key (a text the core takes from its configuration under that
// key; otherwise a Text), Option (a numbered option the core takes from its configuration;
// otherwise an Int), Int (decimal; read as QString::toInt, so a number outside the
// i32 range reads 0, as the window reads it), Int64 (decimal; read as toLongLong),
// Ratio (QString::number(value, 'g', 6); read as toFloat) and Rest (every field left, last in
// a list; it counts for no field). Int and Int64 hold a qint64 so that the core's unsigned
// option values are written as they are.

// Writes the fields in list order.
class S_TGuiRecordWriter
{
public:
    static constexpr bool kLeavesFields = true;

    void Text(const char*, const QString& value) { m_fields << value; }
    void Key(const char*, const QString& value) { m_fields << value; }
    void Option(const char*, int, const qint64& value) { m_fields << QString::number(value); }
    void Int(const char*, const qint64& value) { m_fields << QString::number(value); }
    void Int64(const char*, const qint64& value) { m_fields << QString::number(value); }
    void Ratio(const char*, const double& value) { m_fields << QString::number(value, 'g', 6); }
    void Rest(const char*, const QStringList& values) { m_fields << values; }

    // The fields joined; terminated puts the separator after the last one too.
    QString Result(bool terminated) const
    {
        QString text = m_fields.join(TGuiMessage::kFieldSeparator);
        if (terminated) text += TGuiMessage::kFieldSeparator;
        return text;
    }

private:
    QStringList m_fields;
};

// Reads the fields in list order from a text split at every separator (empty fields kept).
class S_TGuiRecordReader
{
public:
    static constexpr bool kLeavesFields = false;

    explicit S_TGuiRecordReader(const QString& text)
        : m_fields(text.split(TGuiMessage::kFieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive))
    {
    }

    int Available() const { return m_fields.size(); }

    void Text(const char*, QString& value) { value = Next(); }
    void Key(const char*, QString& value) { value = Next(); }
    void Option(const char*, int, qint64& value) { value = Next().toInt(); }
    void Int(const char*, qint64& value) { value = Next().toInt(); }
    void Int64(const char*, qint64& value) { value = Next().toLongLong(); }
    void Ratio(const char*, double& value) { value = Next().toFloat(); }
    void Rest(const char*, QStringList& values)
    {
        values = m_fields.mid(m_next);
        m_next = m_fields.size();
    }

private:
    QString Next() { return m_next < m_fields.size() ? m_fields.at(m_next++) : QString(); }

    QStringList m_fields;
    int m_next = 0;
};

// Counts the fields a text must hold (Rest excluded).
class S_TGuiRecordCounter
{
public:
    static constexpr bool kLeavesFields = true;

    void Text(const char*, const QString&) { ++m_count; }
    void Key(const char*, const QString&) { ++m_count; }
    void Option(const char*, int, const qint64&) { ++m_count; }
    void Int(const char*, const qint64&) { ++m_count; }
    void Int64(const char*, const qint64&) { ++m_count; }
    void Ratio(const char*, const double&) { ++m_count; }
    void Rest(const char*, const QStringList&) {}

    int Count() const { return m_count; }

private:
    int m_count = 0;
};

// Base of a record class T: its text both ways, from T::Fields. T::kTerminated says whether
// the separator follows the last field too.
template <class T>
class S_TGuiRecord
{
public:
    QString ToText() const
    {
        S_TGuiRecordWriter writer;
        const_cast<T&>(Self()).Fields(writer);
        return writer.Result(T::kTerminated);
    }

    // False, the record left as it was, for a text with fewer fields than the list.
    bool FromText(const QString& text)
    {
        S_TGuiRecordReader reader(text);
        if (reader.Available() < FieldCount()) return false;
        static_cast<T*>(this)->Fields(reader);
        return true;
    }

    static int FieldCount()
    {
        S_TGuiRecordCounter counter;
        T record;
        record.Fields(counter);
        return counter.Count();
    }

private:
    const T& Self() const { return static_cast<const T&>(*this); }
};
