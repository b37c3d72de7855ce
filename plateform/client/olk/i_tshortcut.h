#pragma once

// What the event manager's shortcut list owns: the script class "Shortcut" derives from it,
// so that Reset can delete the shortcuts still listed.
class I_TShortcut
{
public:
    virtual ~I_TShortcut() = default;
};
