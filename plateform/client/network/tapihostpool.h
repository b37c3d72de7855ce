#pragma once
#include <QString>
#include <QStringList>

// The back end's API host pool: ten slots, of which the first GetApiHostCount() are in use,
// each with a failed flag; the first six start as the deployment's default hosts. Any thread
// may read it. The failover that marks hosts failed is not built yet.

// Number of slots in use (1 to 10).
int GetApiHostCount();
// The host of a slot; "" for a slot outside 0-9.
QString GetApiHost(int slot);
// Whether the slot's host failed; a slot outside 0-9 counts as failed.
bool IsApiHostFailed(int slot);
QString GetLogHost();
// 1 to 10 names: they fill the first slots, none of them failed, and become the count;
// true. Another number of names changes nothing; false.
bool SetApiHosts(const QStringList& hosts);
// The six default hosts, nothing failed.
void ResetApiHostsToDefaults();
