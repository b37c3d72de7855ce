/*
 * Keeps one counted token reference per noted address: the paths that store a token take a
 * reference, and those that drop one give it back through ReleaseToken.
 */
#include "c_olkelementtokens.h"

C_OLKElementTokens::C_OLKElementTokens(const C_OLKElementTokens& other) : m_tokens(other.m_tokens)
{
    for (OLK::Tracked::S_Token* token : std::as_const(m_tokens))
        if (token) ++token->references;
}

C_OLKElementTokens& C_OLKElementTokens::operator=(const C_OLKElementTokens& other)
{
    if (this == &other) return *this;
    // Counted up before the own tokens are released, so one that both sides hold cannot drop to
    // zero in between.
    for (OLK::Tracked::S_Token* token : std::as_const(other.m_tokens))
        if (token) ++token->references;
    ReleaseAll();
    m_tokens = other.m_tokens;
    return *this;
}

C_OLKElementTokens::~C_OLKElementTokens()
{
    ReleaseAll();
}

void C_OLKElementTokens::Note(const void* element, const OLK::Tracked* tracked)
{
    if (!element) return;
    auto found = m_tokens.find(element);
    if (found != m_tokens.end()) {
        // A null entry (not tracked) or a live token stays; a dead one is replaced, as a new
        // object may have taken the address.
        if (!found.value() || found.value()->alive) return;
        OLK::Tracked::ReleaseToken(found.value());
        found.value() = tracked ? tracked->retainToken() : nullptr;
        return;
    }
    m_tokens.insert(element, tracked ? tracked->retainToken() : nullptr);
}

void C_OLKElementTokens::ReleaseAll()
{
    for (OLK::Tracked::S_Token* token : std::as_const(m_tokens)) OLK::Tracked::ReleaseToken(token);
    m_tokens.clear();
}
