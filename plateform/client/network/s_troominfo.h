#pragma once
#include "s_troomuser.h"

#include <QList>
#include <QString>
#include <QStringList>

// The back end's information record of one room. It also carries an active meeting (meeting
// code and package key) and a meeting the client created (name = the meeting's id).
struct s_TRoomInfo
{
    QString m_roomId;
    QString m_name;
    qint32 m_kind = 0;
    bool m_passwordRequired = false;
    QString m_description;
    QString m_description2;
    QString m_description3;
    QString m_url;
    QString m_email;
    QString m_phone;
    QString m_logoSha;
    QString m_pdfLogoSha;
    QString m_posX;
    QString m_posY;
    QString m_posZ;
    QString m_city;
    QString m_country;
    QString m_language;
    QString m_meetingCode;
    QString m_packageKey;
    QStringList m_tags;
    QStringList m_catalogs;
    bool m_active = false;
    QString m_sessionKey;
    QString m_sessionPackageKey;
    qint32 m_roomUserCount = 0;
    QList<s_TRoomUser> m_users;
    bool m_rightOpener = false;
    bool m_rightEnterer = false;
    bool m_rightRoomOwner = false;
    bool m_rightAdmin = false;
    bool m_rightCreateLink = false;
    bool m_rightAnimator = false;
};
