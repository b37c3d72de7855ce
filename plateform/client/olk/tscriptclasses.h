#pragma once

// Describes every script-visible class to the binding kit's Manager. Run once for each new
// Lua state, after registerInLua; a second run replaces names, members and constructors of
// the descriptions the first one made.
void RegisterScriptClasses();
