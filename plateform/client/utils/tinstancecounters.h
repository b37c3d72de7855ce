#pragma once
#include <QHash>
#include <QString>

#include <atomic>

// Process-wide creation and deletion counts per class name, reported once at shutdown.
void CountInstanceCreated(const QString& className);
void CountInstanceDeleted(const QString& className);
int GetInstanceCreatedCount(const QString& className);
int GetInstanceDeletedCount(const QString& className);
// Writes the report at level LOG1.
void LogInstanceCounters();

// The counts of one class name, made on first use and kept for the whole run, so that a
// class made on every frame bumps them without looking its name up each time.
struct S_TInstanceCount
{
    std::atomic<int> created{0};
    std::atomic<int> deleted{0};
};
S_TInstanceCount& InstanceCount(const QString& className);
