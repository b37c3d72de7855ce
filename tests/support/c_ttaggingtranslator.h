#pragma once
// A translator for one scope that answers every text with its context, "|" and the source
// text, so a test sees in which context each text was translated; entries of its table answer
// with their own translation instead.
#include <QCoreApplication>
#include <QHash>
#include <QTranslator>

class C_TTaggingTranslator : public QTranslator
{
public:
    explicit C_TTaggingTranslator(bool tagEverything = true) : m_tagEverything(tagEverything)
    {
        QCoreApplication::installTranslator(this);
    }
    ~C_TTaggingTranslator() override { QCoreApplication::removeTranslator(this); }

    void Add(const QString& context, const QString& source, const QString& translation)
    {
        m_table.insert(context + QLatin1Char('|') + source, translation);
    }

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        const QString key = QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText);
        const auto it = m_table.constFind(key);
        if (it != m_table.constEnd()) return *it;
        return m_tagEverything ? key : QString();
    }

private:
    bool m_tagEverything = true;
    QHash<QString, QString> m_table;
};
