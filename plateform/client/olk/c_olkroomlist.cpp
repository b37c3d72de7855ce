/*
 * Registers the script classes for a room entry and for a list of entries, and keeps one refresh
 * time for the whole process. Reads, writes and removals by position go through the ListPositions
 * helpers, while append, clear and the size queries are bound straight to the QList base. Entries
 * travel by value: changing one that was read from the list leaves the list as it was until the
 * entry is written back by index.
 */
#include "c_olkroomlist.h"

#include "slb.h"
#include "tlistpositions.h"

#include <atomic>

namespace {
// Belongs to no single list: all lists share it, and it reads 0 until a time is first stored.
// Being atomic, it can be read and stored from different threads without a torn value.
std::atomic<qint64> g_lastRefresh{0};
}

C_OLKRoomItem C_OLKRoomList::GetAt(int position) const
{
    return ListPositions::Get<C_OLKRoomItem>(*this, position);
}

void C_OLKRoomList::SetAt(int position, const C_OLKRoomItem& value)
{
    ListPositions::Set<C_OLKRoomItem>(*this, position, value);
}

// The wrapper marks the copy as read-only for scripts. To call methods on an entry, a script reads
// it by index or takes it out of the list.
OLK::ReadOnlyCopy<C_OLKRoomItem> C_OLKRoomList::At(int index) const
{
    return {ListPositions::At<C_OLKRoomItem>(*this, index)};
}

C_OLKRoomItem C_OLKRoomList::TakeFirst()
{
    return ListPositions::TakeFirst<C_OLKRoomItem>(*this);
}

C_OLKRoomItem C_OLKRoomList::TakeLast()
{
    return ListPositions::TakeLast<C_OLKRoomItem>(*this);
}

void C_OLKRoomList::RegisterScriptClass()
{
    using T = C_OLKRoomItem;
    // Many setter names share a few methods that do nothing, picked by argument type, so that such
    // calls are accepted without effect. Of the setter names, only SetOption changes the item.
    OLK::Class<C_OLKRoomItem>("RoomItem")
        .constructor()
        .set("GetID", &T::GetID)
        .set("GetName", &T::GetName)
        .set("GetDescription", &T::GetDescription)
        .set("GetDescription2", &T::GetDescription2)
        .set("GetDescription3", &T::GetDescription3)
        .set("GetPosx", &T::GetPosx)
        .set("GetPosy", &T::GetPosy)
        .set("GetPosz", &T::GetPosz)
        .set("GetCity", &T::GetCity)
        .set("GetCountry", &T::GetCountry)
        .set("GetLanguage", &T::GetLanguage)
        .set("GetOpener", &T::GetOpener)
        .set("GetActive", &T::GetActive)
        .set("GetEnterer", &T::GetEnterer)
        .set("GetOwner", &T::GetOwner)
        .set("GetAdmin", &T::GetAdmin)
        .set("GetAnimator", &T::GetAnimator)
        .set("GetLinkCreator", &T::GetLinkCreator)
        .set("GetSessionID", &T::GetSessionID)
        .set("GetSessionPackage", &T::GetSessionPackage)
        .set("GetSessionUsers", &T::GetSessionUsers)
        .set("GetSessionUsersName", &T::GetSessionUsersName)
        .set("GetSessionUsersAvatar", &T::GetSessionUsersAvatar)
        .set("GetSessionUsersCount", &T::GetSessionUsersCount)
        .set("GetCatalogs", &T::GetCatalogs)
        .set("GetResFile", &T::GetResFile)
        .set("GetKind", &T::GetKind)
        .set("GetOption", &T::GetOption)
        .set("SetID", &T::SetText)
        .set("SetName", &T::SetText)
        .set("SetDescription", &T::SetText)
        .set("SetDescription2", &T::SetText)
        .set("SetDescription3", &T::SetText)
        .set("SetResFile", &T::SetText)
        .set("SetPosx", &T::SetText)
        .set("SetPosy", &T::SetText)
        .set("SetPosz", &T::SetText)
        .set("SetCity", &T::SetText)
        .set("SetCountry", &T::SetText)
        .set("SetLanguage", &T::SetText)
        .set("SetOpener", &T::SetFlag)
        .set("SetActive", &T::SetFlag)
        .set("SetEnterer", &T::SetNothing)
        .set("SetOwner", &T::SetNothing)
        .set("SetSessionID", &T::SetText)
        .set("SetSessionPackage", &T::SetText)
        .set("SetSessionUsers", &T::SetList)
        .set("SetSessionUsersName", &T::SetList)
        .set("SetSessionUsersAvatar", &T::SetList)
        .set("SetSessionUsersCount", &T::SetCount)
        .set("SetCatalogs", &T::SetList)
        .set("SetOption", &T::SetOption)
        .set("Join", &T::Join)
        .set("CreateLink", &T::CreateLink)
        .set("OpenAdmin", &T::OpenAdmin)
        .set("Refresh", &T::Refresh)
        .set("NeedPassword", &T::NeedPassword);

    using T_Items = QList<C_OLKRoomItem>;
    // QList overloads append, so the cast picks the version for a single entry; appending a whole
    // list is not offered to scripts under this name.
    OLK::Class<C_OLKRoomList>("RoomList")
        .constructor()
        .object__index(&C_OLKRoomList::GetAt)
        .object__newindex(&C_OLKRoomList::SetAt)
        .set("at", &C_OLKRoomList::At)
        .set("takefirst", &C_OLKRoomList::TakeFirst)
        .set("append", static_cast<void (T_Items::*)(const C_OLKRoomItem&)>(&T_Items::append))
        .set("clear", &T_Items::clear)
        .set("empty", &T_Items::empty)
        .set("length", &T_Items::length)
        .set("size", &T_Items::size)
        .set("takelast", &C_OLKRoomList::TakeLast);
}

// Static like its setter, so native code can use the time without having a list.
qint64 C_OLKRoomList::GetLastRefresh()
{
    return g_lastRefresh.load();
}

void C_OLKRoomList::SetLastRefresh(qint64 ms)
{
    g_lastRefresh.store(ms);
}
