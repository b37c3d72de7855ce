#pragma once
// Each message class registers the codes it serves, so that S_TMessage::CreateMessage
// knows every class without one place listing them all.
//
// Adding a message:
// 1. Its class file, s_t<name>.h and .cpp: S_T<Name> derives from S_TFieldMessage<S_T<Name>>
//    (s_tfieldmessage.h), with its kType, its log text (ToString) and one field list,
//    `template <class V> void Fields(V& v)`, in wire order and under the peer codec's field
//    names; reading, writing, the size, the copy and the probe's field map all come from it.
//    The .cpp registers the code with TREGISTER_MESSAGE below. A body with counts over
//    several lists or nested frames writes its four body operations by hand instead, and
//    says why at the class.
// 2. Its row in the Python peer codec (tests/peers/roomserver/codec/messages.py), with the
//    same field names, and TREGISTER_PROBE_FIELDS(code, S_T<Name>) in the codec probe
//    (tests/global/codecprobe/probe_*.cpp).
// 3. Its case in the cross-check: the peer codec's table (roomserver/codec/tests/cases.py)
//    makes a default, a zero and a maximal case of every code it knows; a message whose
//    contents matter beyond that gets a hand-made case there or in tests/peers/crosscheck.py.
#include <QtGlobal>

class S_TMessage;

using T_MessageMaker = S_TMessage* (*)(quint16 code);

// Called once per code during static initialisation; a second maker for a code is refused.
bool RegisterMessageMaker(quint16 code, T_MessageMaker maker);

// TREGISTER_MESSAGE(44, S_TSessionConnect) in the class's .cpp: code 44 makes a new
// S_TSessionConnect(). TREGISTER_MESSAGE_CODE(142, S_TAskRemoveItem) passes the code to the
// constructor, for classes that serve several codes. The flag is named by a counter, not the
// line: a batched build compiles several class files as one unit.
#define TREGISTER_CAT2_(a, b) a##b
#define TREGISTER_CAT_(a, b) TREGISTER_CAT2_(a, b)
#define TREGISTER_MESSAGE(code, Class)                                                        \
    static const bool TREGISTER_CAT_(s_registered_, __COUNTER__) =                            \
        RegisterMessageMaker((code), [](quint16) -> S_TMessage* { return new Class(); })
#define TREGISTER_MESSAGE_CODE(code, Class)                                                   \
    static const bool TREGISTER_CAT_(s_registered_, __COUNTER__) =                            \
        RegisterMessageMaker((code), [](quint16 c) -> S_TMessage* { return new Class(c); })
