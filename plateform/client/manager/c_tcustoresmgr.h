#pragma once
#include <QMap>
#include <QString>
#include <QtGlobal>

// The custom resources of the current theme (fonts, icons, style sheets). The body is a
// stand-in until the theme work builds it: Reload is traced and does nothing, and GetPath
// answers from a name-to-path table that holds the two font files the system resources
// register (fonts-liberation's files: "segoeui.ttf" has no file here and gives Liberation
// Sans Regular). Tests fill the table through the probe of tests/support.
class C_TCustoResMgr
{
public:
    Q_DISABLE_COPY(C_TCustoResMgr)
    C_TCustoResMgr();
    ~C_TCustoResMgr();

    void Reload();
    // The file of a named custom resource. An unknown name logs "<name> does not exist."
    // (WARNING), posts script event 109 with that text, and still gives a path, in the
    // current theme's folder, where no such file is.
    QString GetPath(const QString& name) const;

private:
    friend class C_TCustoResMgrProbe;
    QMap<QString, QString> m_paths;  // name -> full path
};
