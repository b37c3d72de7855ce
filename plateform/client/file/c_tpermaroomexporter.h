#pragma once
#include <QString>

// The permanent-room PDF report. The body is a stand-in until exports are built: Export
// records its arguments, writes nothing and, in the program, answers false with an error
// line.
class C_TPermaRoomExporter
{
public:
    C_TPermaRoomExporter(const QString& path, const QString& title, const QString& name);

    // Records "C_TPermaRoomExporter::Export(<path>,<title>,<name>)"; true when exported.
    bool Export();

private:
    QString m_path;
    QString m_title;
    QString m_name;
};
