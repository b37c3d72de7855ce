// Field converters of the contact-server messages (10-14).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_taddcontact.h"
#include "s_tcontactlist.h"
#include "s_tcontactmessage.h"
#include "s_tcontactstatus.h"
#include "s_tremovecontact.h"

// 10 CONTACT_LIST: three lists; lists out of step are kept, the writer sends count 0.
TREGISTER_PROBE_FIELDS(10, S_TContactList,
                       {{"contact_ids", &M::m_contactIds},
                        {"first_flags", &M::m_firstFlags},
                        {"second_flags", &M::m_secondFlags}});
TREGISTER_PROBE_FIELDS(11, S_TAddContact,
                       {{"contact_id", &M::m_contactId},
                        {"text", &M::m_address},
                        {"pending", &M::m_pending},
                        {"blocked", &M::m_blocked}});
TREGISTER_PROBE_FIELDS(12, S_TRemoveContact, {{"contact_id", &M::m_contactId}});
TREGISTER_PROBE_FIELDS(13, S_TContactStatus, {{"contact_id", &M::m_contactId}, {"status", &M::m_status}});
TREGISTER_PROBE_FIELDS(14, S_TContactMessage,
                       {{"owner", &M::m_owner},
                        {"chat", &M::m_chat},
                        {"time", &M::m_time},
                        {"members", &M::m_members},
                        {"text", &M::m_text},
                        {"action", &M::m_action}});
