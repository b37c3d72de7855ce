#pragma once
#include <QString>

// One network configuration of the operating system, as the network check ranks it. The
// platform layer fills it from the system's list; tests build it by hand.
struct S_TNetworkConfiguration
{
    enum E_TBearer { kEthernet, kWLAN, k2G, k3G, k4G, kOther };
    enum E_TPurpose { kUnknown, kPublic, kPrivate, kServiceSpecific };

    QString m_name;
    E_TBearer m_bearer = kOther;
    QString m_bearerTypeName;  // as the system names it, for the log
    E_TPurpose m_purpose = kUnknown;
    bool m_internetAccessPoint = false;

    // "Unknown", "Public", "Private" or "Operator specific".
    static QString PurposeText(E_TPurpose purpose)
    {
        switch (purpose) {
        case kPublic: return QStringLiteral("Public");
        case kPrivate: return QStringLiteral("Private");
        case kServiceSpecific: return QStringLiteral("Operator specific");
        case kUnknown: break;
        }
        return QStringLiteral("Unknown");
    }
};
