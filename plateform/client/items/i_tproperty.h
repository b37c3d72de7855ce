#pragma once
#include "tpropertylist.h"

#include <QString>
#include <QtGlobal>

class I_TItem;

// One typed value array of an item: integers, decimals, booleans or texts under a 16-bit
// property id. Element indexes are signed so that a script's negative index meets the
// access check instead of wrapping.
class I_TProperty
{
public:
    // Value types; any other code is kept but never read, written as values, compared or
    // dumped.
    enum Type : qint32 {
        TUnset = 0,
        TLong = 1,
        TDouble = 2,  // 32-bit float end to end
        TBool = 3,
        TString = 4,
    };

    // The property ids that have a built-in name.
    enum Id : quint16 {
#define TPROPERTY_NAMED_ENUMERATOR(name, id) name = id,
#define TPROPERTY_CODE_SKIPPED(name, id)
        TPROPERTY_ID_LIST(TPROPERTY_NAMED_ENUMERATOR, TPROPERTY_CODE_SKIPPED)
#undef TPROPERTY_NAMED_ENUMERATOR
#undef TPROPERTY_CODE_SKIPPED
    };

    virtual ~I_TProperty() = default;

    virtual qint32 GetType() const = 0;
    virtual quint16 GetSize() const = 0;
    // Changes the id only; the name stays the one given at construction.
    virtual void SetID(quint16 id) = 0;
    virtual quint16 GetID() const = 0;
    // The owner item, not owned; may be null.
    virtual I_TItem* GetItem() const = 0;
    virtual bool IsLocal() const = 0;
    virtual bool IsShared() const = 0;
    // No check, no notification; growing adds zero cells.
    virtual bool Resize(quint16 count) = 0;

    // Setters: false when the owner or the access check refuses the write. A silent write
    // of a shared property only marks it changed on the owner.
    virtual bool SetString(qint32 index, const QString& text, bool silent = false) = 0;
    virtual bool SetDouble(qint32 index, float value, bool silent = false) = 0;
    virtual bool SetBool(qint32 index, bool value, bool silent = false) = 0;
    virtual bool SetLong(qint32 index, qint32 value, bool silent = false) = 0;
    // Getters: false when the access check refuses the read; out is left as it was then.
    virtual bool GetString(qint32 index, QString& out) const = 0;
    virtual bool GetDouble(qint32 index, float& out) const = 0;
    virtual bool GetBool(qint32 index, bool& out) const = 0;
    virtual bool GetLong(qint32 index, qint32& out) const = 0;

    // Appends one line describing the property (no line break).
    virtual void Dump(QString& out) const = 0;
    // Same type, same count, equal values (a NaN is equal to nothing).
    virtual bool IsEqual(const I_TProperty* other) const = 0;
    // A copy owned by the given item, holding the same values; the caller owns it.
    virtual I_TProperty* CloneFor(I_TItem* item) const = 0;
};
