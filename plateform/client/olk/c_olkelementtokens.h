#pragma once
#include "slb_tracked.h"

#include <QHash>

// The liveness tokens of the elements of a script pointer list ("PackageList",
// "SynchObjectList"), by element address: the lists do not own their elements, whose owners
// may delete them while a script keeps the list, so every element read asks here first. An
// element of a class that is not tracked always counts as alive. A copy holds the same tokens
// (each counted once more). GUI thread only.
class C_OLKElementTokens
{
public:
    C_OLKElementTokens() = default;
    C_OLKElementTokens(const C_OLKElementTokens& other);
    C_OLKElementTokens& operator=(const C_OLKElementTokens& other);
    ~C_OLKElementTokens();

    // Holds the element's token from now on; a dead object's token at that address gives way.
    void Note(const void* element, const OLK::Tracked* tracked);
    // Notes each element not held yet: they were put in by native code, alive then.
    template <class List, class ToTracked>
    void NoteMissing(const List& list, ToTracked toTracked)
    {
        for (const auto* element : list)
            if (element && !m_tokens.contains(element)) Note(element, toTracked(element));
    }
    // Whether the element still lives (null counts as alive: it reads as null anyway); one
    // never noted is noted now.
    template <class T, class ToTracked>
    bool Alive(const T* element, ToTracked toTracked)
    {
        if (!element) return true;
        const auto found = m_tokens.constFind(element);
        if (found == m_tokens.constEnd()) {
            Note(element, toTracked(element));
            return true;
        }
        return !found.value() || found.value()->alive;
    }

private:
    void ReleaseAll();

    QHash<const void*, OLK::Tracked::S_Token*> m_tokens;  // counted references; null: not tracked
};
