#include "slb_tracked.h"

#include "slb_memory.h"

OLK::Tracked::Tracked(const Tracked&)
{
}

OLK::Tracked::~Tracked()
{
    if (!m_token) return;
    m_token->alive = false;
    ReleaseToken(m_token);
}

OLK::Tracked::S_Token* OLK::Tracked::retainToken() const
{
    // The object's own reference is the first one, given back by its destructor.
    if (!m_token) m_token = New<S_Token>(S_Token{1, true});
    ++m_token->references;
    return m_token;
}

void OLK::Tracked::ReleaseToken(S_Token* token)
{
    if (token && --token->references == 0) Delete(token);
}
