/*
 * Pairs a list of unowned package pointers with liveness tokens, so that a deleted package reads
 * as null instead of as a dangling pointer. Copying, assigning, SetAt and Append note tokens for
 * what enters the list, and the element readers pass their result through Living, which checks the
 * token.
 */
#include "c_olkpackagelist.h"

#include "tlistpositions.h"

namespace {
const OLK::Tracked* PackageTracked(const C_OLKPackage* package)
{
    return package;
}
}  // namespace

C_OLKPackageList::C_OLKPackageList(const QList<C_OLKPackage*>& other) : QList<C_OLKPackage*>(other)
{
    m_tokens.NoteMissing(*this, PackageTracked);
}

C_OLKPackageList::C_OLKPackageList(const C_OLKPackageList& other) : QList<C_OLKPackage*>(other), m_tokens(other.m_tokens)
{
    // The other list's tokens are taken over first, so an element whose package is already gone
    // keeps the token noted while it lived.
    m_tokens.NoteMissing(*this, PackageTracked);
}

C_OLKPackageList& C_OLKPackageList::operator=(const C_OLKPackageList& other)
{
    QList<C_OLKPackage*>::operator=(other);
    m_tokens = other.m_tokens;
    m_tokens.NoteMissing(*this, PackageTracked);
    return *this;
}

C_OLKPackage* C_OLKPackageList::Living(C_OLKPackage* element) const
{
    return m_tokens.Alive(element, PackageTracked) ? element : nullptr;
}

C_OLKPackage* C_OLKPackageList::GetAt(int position) const
{
    return Living(ListPositions::Get<C_OLKPackage*>(*this, position));
}

void C_OLKPackageList::SetAt(int position, C_OLKPackage* value)
{
    // Checked before the token is noted, so a refused write changes neither tokens nor list. With
    // three elements, positions 1 to 3 pass.
    if (position < 1 || position > size()) return;
    m_tokens.Note(value, value);
    ListPositions::Set<C_OLKPackage*>(*this, position, value);
}

C_OLKPackage* C_OLKPackageList::At(int index) const
{
    return Living(ListPositions::At<C_OLKPackage*>(*this, index));
}

C_OLKPackage* C_OLKPackageList::TakeFirst()
{
    // Null does not prove that the list was empty: the package taken may be gone.
    return Living(ListPositions::TakeFirst<C_OLKPackage*>(*this));
}

C_OLKPackage* C_OLKPackageList::TakeLast()
{
    return Living(ListPositions::TakeLast<C_OLKPackage*>(*this));
}

void C_OLKPackageList::Append(C_OLKPackage* const& value)
{
    m_tokens.Note(value, value);
    append(value);
}
