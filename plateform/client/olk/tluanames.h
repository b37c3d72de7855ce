#pragma once
#include <QString>

// Class names that generated chunks paste into Lua source: text that is no name would run as
// code, so every such name passes these checks first.

// An ASCII letter or "_", then letters, digits or "_", and not one of Lua 5.2's reserved words.
bool IsPlainLuaName(const QString& name);

// One or more plain names joined by "." ("Sprite.Card"); no empty part.
bool IsPlainLuaPath(const QString& path);
