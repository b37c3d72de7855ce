#pragma once
#include <QByteArray>
#include <QtGlobal>

// CRC-24 of OpenPGP: initial value 0xB704CE, polynomial 0x864CFB, no final XOR.

// Builds the byte table; called first thing at start-up. Checksums build it on first use
// too, so none is ever computed from an empty table.
void InitCRC24Table();
// The table entry of one byte, computed without the table. Bits above bit 23 are kept.
quint32 CRC24Entry(quint8 byte);
// Checksum of the first (length modulo 65536) bytes; a negative length counts as 0.
quint32 CRC24(const char* bytes, int length);
quint32 CRC24(const QByteArray& bytes);
