#pragma once
#include "c_tresource.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

#include <memory>

// A font (kind 9, TText): a family, a name (from which named fonts take their id), a point
// size and a weight. The QFont is made on first use and lives as long as the resource;
// sprites copy it. The location is 0.
class C_TResourceFont : public C_TResource
{
public:
    explicit C_TResourceFont(C_TResourceManager* manager);
    ~C_TResourceFont() override;

    bool IsFile() const override { return false; }
    // Entry 1: the family.
    C_TSynchResource* ToSynchItem(quint64 user) const override;
    bool FromSynchItem(const C_TSynchResource* form) override;
    // Adds " name=<family>".
    void Dump(QString& text) const override;

    // ---- own slots
    virtual void SetFamily(const QString& family);
    virtual QString GetFamily() const;
    virtual void SetName(const QString& name);
    virtual QString GetName() const;
    virtual void SetBold(bool bold);
    virtual void SetPointSize(qint32 points);
    virtual qint32 GetPointSize() const;

    // Null with an empty family; made once otherwise.
    const QFont* GetFont() const;

private:
    mutable std::unique_ptr<QFont> m_font;
    QString m_family;
    QString m_name;
    qint32 m_pointSize = 0;
};
