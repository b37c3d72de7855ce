// Field converters of the contact-server messages (10-14).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_taddcontact.h"
#include "s_tcontactlist.h"
#include "s_tcontactmessage.h"
#include "s_tcontactstatus.h"
#include "s_tremovecontact.h"

// 10 CONTACT_LIST: three lists; lists out of step are kept, the writer sends count 0.
TREGISTER_PROBE_LIST(10, S_TContactList,
                     {{"contact_ids", &M::m_contactIds},
                      {"first_flags", &M::m_firstFlags},
                      {"second_flags", &M::m_secondFlags}});
TREGISTER_PROBE_FIELDS(11, S_TAddContact);
TREGISTER_PROBE_FIELDS(12, S_TRemoveContact);
TREGISTER_PROBE_FIELDS(13, S_TContactStatus);
TREGISTER_PROBE_LIST(14, S_TContactMessage,
                     {{"owner", &M::m_owner},
                      {"chat", &M::m_chat},
                      {"time", &M::m_time},
                      {"members", &M::m_members},
                      {"text", &M::m_text},
                      {"action", &M::m_action}});
