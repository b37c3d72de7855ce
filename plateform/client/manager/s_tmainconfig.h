#pragma once
#include <QtGlobal>

// The controller's periods and countdowns. Times are milliseconds; "steps" count calls of
// the update step; contact back-offs count seconds (one per step that comes a retry tick
// later).
struct S_TMainConfig
{
    qint64 m_sendStepMs = 40;                  // period of the send step (log flush, frame sends)
    qint64 m_lostConnectionGraceMs = 2000;     // a lost room connection ends the table after this
    qint32 m_accountCheckUnitMs = 100000;      // unconfirmed account re-read: 1, 2, 3... units, three times each
    qint32 m_upgradeCheckPeriodMs = 900000;    // upgrade and custom-package check, outside a table
    qint32 m_maintenanceReloginMs = 900000;    // sign-in retry while the back end is in maintenance
    qint64 m_offlineRecheckMs = 3600000;       // offline: how long before the network is checked again
    qint64 m_fullRepaintMs = 10000;            // a full repaint at least this often
    qint64 m_aliveReportMs = 86400000;         // "ALIVE" report to the back end
    int m_statusSteps = 5;                     // steps after the contact server's sign-in before the status is sent
    int m_showWindowSteps = 3;                 // steps of the main package before its window shows; 3 = not started
    quint64 m_textureMemoryBudget = 536870912; // texture memory when the machine's free memory cannot be read
    int m_maxMeetingReconnects = 10;           // room reconnections before the count starts again
    int m_ratePromptDays = 30;                 // days between two rating prompts
    qint64 m_contactIdleLimitMs = 180000;      // idle limit handed to the contact server's idle check
    qint64 m_contactRetryTickMs = 1000;        // contact join back-off: one unit per tick
    qint64 m_contactDelayAfterLoss = 10;       // units of wait after a rejoin that follows a lost link
    qint64 m_contactBackOff = 5;               // units of wait after a failed join
    qint64 m_contactLongBackOff = 1000;        // ...when no server or maintenance answered
    qint64 m_contactMaxAttempts = 2;           // failed joins before the client gives up
};
