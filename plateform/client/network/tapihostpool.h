#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The back end's API host pool: ten slots, of which the first GetApiHostCount() are in use,
// each with a failed flag, and the current slot that every request without a host of its own
// goes to. The defaults are the deployment's hosts. One mutex of its own guards it, since the
// network-state thread uses it besides the GUI thread. A host text may carry ":port".

// Number of slots in use (1 to 10).
int GetApiHostCount();
// The host of a slot; "" for a slot outside 0-9.
QString GetApiHost(int slot);
// Whether the slot's host failed; a slot outside 0-9 counts as failed.
bool IsApiHostFailed(int slot);
QString GetLogHost();

// A slot drawn at random that avoids failed hosts; when every host in use has failed, all
// their flags are cleared first. The choice is not stored.
int ChooseApiHost();
// The host in use, chosen anew when none is current or the current one failed.
QString CurrentHost();
// CurrentHost() + "/assets/ping.txt".
QString GetApiPingUrl();
// False while no host is current or the current one failed.
bool IsCurrentHostUsable();
// Marks the current host failed; nothing while none is current.
void MarkCurrentHostFailed();
// The current slot, -1 while none has been chosen.
int GetCurrentApiHostIndex();
// 1 to 10 names: they fill the first slots, none of them failed, and become the count;
// true. Another number of names changes nothing; false.
bool SetApiHosts(const QStringList& hosts);

// Restarts the random source from a seed, so that tests know the draws.
void SeedApiHostPool(quint32 seed);
// The deployment's hosts, nothing failed, none current.
void ResetApiHostsToDefaults();
