#pragma once
#include <QHash>
#include <QString>

// Process-wide creation and deletion counts per class name, reported once at shutdown.
void CountInstanceCreated(const QString& className);
void CountInstanceDeleted(const QString& className);
int GetInstanceCreatedCount(const QString& className);
int GetInstanceDeletedCount(const QString& className);
// Writes the report at level LOG1.
void LogInstanceCounters();
