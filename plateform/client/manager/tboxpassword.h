#pragma once
#include <QByteArray>

#include "tdevicepassword.h"

// The device password as the provisioning tool stored it, recovered: the tool's four runs of
// the stored text joined in their order, Base64, the key's mirror XORed onto the even bytes,
// Base64 again, and the key XORed onto the result. Every step stays inside its input, so any
// stored text gives some bytes and never a read past an end.
// False (and nothing recovered) when the key is empty: no repetition of it could cover the text.
bool RecoverBoxPassword(const QByteArray& stored, const QByteArray& key, const TDeployment::S_TDeviceRun (&runs)[4],
                        QByteArray& password);
