#pragma once

namespace OLK {
// A native object that native code may delete while scripts still hold values of it (a
// hybrid whose item went away, a camera replaced by its scene). Its instance records hold
// its liveness token and answer null once it is gone: a call on such a value raises
// "Invalid object for this method" instead of reaching freed memory. A bound class opts in
// by deriving from it; every hybrid does through OLK::HybridBase. The token is made when a
// record first asks for it: most tracked objects (an item's views, say) never reach a script.
class Tracked
{
public:
    struct S_Token
    {
        int references;
        bool alive;
    };

    // A copy is another object: it gets a token of its own.
    Tracked() = default;
    Tracked(const Tracked&);
    Tracked& operator=(const Tracked&) { return *this; }
    ~Tracked();

    // A counted reference to this object's token (made at the first call); give it back with
    // ReleaseToken.
    S_Token* retainToken() const;
    static void ReleaseToken(S_Token* token);

private:
    mutable S_Token* m_token = nullptr;
};
}  // namespace OLK
