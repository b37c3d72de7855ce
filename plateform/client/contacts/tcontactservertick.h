#pragma once

// One tick of the contact server, when it exists: its update, then its pending messages. The
// files of a saved table run one before and one after their records, so that a long load
// keeps the contact connection served.
void RunContactServerTick();
