#pragma once
// Each message class registers the codes it serves, so that S_TMessage::CreateMessage
// knows every class without one place listing them all.
#include <QtGlobal>

class S_TMessage;

using T_MessageMaker = S_TMessage* (*)(quint16 code);

// Called once per code during static initialisation; a second maker for a code is refused.
bool RegisterMessageMaker(quint16 code, T_MessageMaker maker);

// TREGISTER_MESSAGE(44, S_TSessionConnect) in the class's .cpp: code 44 makes a new
// S_TSessionConnect(). TREGISTER_MESSAGE_CODE(142, S_TAskRemoveItem) passes the code to the
// constructor, for classes that serve several codes.
#define TREGISTER_CAT2_(a, b) a##b
#define TREGISTER_CAT_(a, b) TREGISTER_CAT2_(a, b)
#define TREGISTER_MESSAGE(code, Class)                                                        \
    static const bool TREGISTER_CAT_(s_registered_, __LINE__) =                               \
        RegisterMessageMaker((code), [](quint16) -> S_TMessage* { return new Class(); })
#define TREGISTER_MESSAGE_CODE(code, Class)                                                   \
    static const bool TREGISTER_CAT_(s_registered_, __LINE__) =                               \
        RegisterMessageMaker((code), [](quint16 c) -> S_TMessage* { return new Class(c); })
