#pragma once
// Element access of the script lists by the script's own positions, counted from 1, and the
// 0-based "at"/"takefirst"/"takelast" made safe: a position or index outside the list reads
// the element type's default (the empty text, 0, null) and changes nothing; Qt's own
// operations would read out of bounds there.
#include <QList>

namespace ListPositions {
template <class T>
T Get(const QList<T>& list, int position)
{
    return position >= 1 && position <= list.size() ? list.at(position - 1) : T();
}

template <class T>
void Set(QList<T>& list, int position, const T& value)
{
    // operator[] makes the storage private first when a copy shares it.
    if (position >= 1 && position <= list.size()) list[position - 1] = value;
}

// Before the element at the position; the list never grows at its end this way.
template <class T>
void Insert(QList<T>& list, int position, const T& value)
{
    if (position >= 1 && position <= list.size()) list.insert(position - 1, value);
}

template <class T>
void Remove(QList<T>& list, int position)
{
    if (position >= 1 && position <= list.size()) list.removeAt(position - 1);
}

template <class T>
T At(const QList<T>& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : T();
}

template <class T>
T TakeFirst(QList<T>& list)
{
    return list.isEmpty() ? T() : list.takeFirst();
}

template <class T>
T TakeLast(QList<T>& list)
{
    return list.isEmpty() ? T() : list.takeLast();
}
}  // namespace ListPositions
