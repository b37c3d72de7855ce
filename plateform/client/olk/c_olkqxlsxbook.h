#pragma once
#include "i_olk.h"
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QList>
#include <QString>
#include <memory>

namespace QXlsx {
class Document;
class Worksheet;
}  // namespace QXlsx

class C_OLKExcelSheet;

// The script class "ExcelBook": one workbook with its file operations and its sheets. A book
// reaches four places only: a path in the running package's folder ("Load"), the spreadsheet
// the user last dropped ("Load" with exactly its path), the workbook the user last chose
// ("LoadFromUserChosenFile", "SaveFromUserChosenFile") and dated copies in the export folder
// ("Save"). Scripts own the books they make (NoCopy); a book owns its workbook, the workbooks
// "CreateBook" replaced and every sheet object it handed out, all released when it is
// cleared (every load, and its destruction). GUI thread only.
class C_OLKExcelBook : public I_OLK
{
public:
    C_OLKExcelBook();
    ~C_OLKExcelBook() override;

    bool Load(const QString& path);
    bool LoadFromUserChosenFile();
    // Writes a dated copy into the export folder (the table's while a table ends).
    bool Save(const QString& name);
    // Writes back to the file it was loaded from: false for a workbook no load gave.
    bool SaveCurrent();
    bool SaveFromUserChosenFile();
    // A new sheet object at every call (nil for a chart sheet), valid until the next load.
    C_OLKExcelSheet* GetSheet(int index);
    C_OLKExcelSheet* GetSheetByName(const QString& name);
    QString GetName(int index) const;
    int GetSheetCount() const;
    bool CreateBook(const QString& name);
    void AddSheet(const QString& name);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

    // ".." two or more times, overlapping occurrences counted ("..." twice).
    static bool LeavesFolder(const QString& path);

private:
    void Clear();
    bool LoadResolved(const QString& path, bool asGiven);
    C_OLKExcelSheet* MakeSheet(QXlsx::Worksheet* sheet);

    std::unique_ptr<QXlsx::Document> m_workbook;  // null until a load or CreateBook
    QString m_selectedSheet;
    QList<C_OLKExcelSheet*> m_sheets;              // owned, in the order handed out
    QList<QXlsx::Document*> m_replacedWorkbooks;  // owned: CreateBook's predecessors
};
OLK_TYPE_NAME(C_OLKExcelBook, "class C_OLKExcelBook")

// The script class "ExcelSheet": one worksheet of a book, rows and columns from 0 for
// scripts (row 0, column 0 is A1). Only books make sheets; scripts hold non-owned pointers,
// and a sheet's book deletes it: being Tracked, a reference kept after that raises "Invalid
// object for this method". GUI thread only.
class C_OLKExcelSheet : public I_OLK, public OLK::Tracked
{
public:
    // Neither is owned; the document is the one that holds the sheet, for renaming.
    C_OLKExcelSheet(QXlsx::Worksheet* sheet, QXlsx::Document* workbook);
    ~C_OLKExcelSheet() override;

    QString ReadStr(int row, int column) const;
    bool WriteStr(int row, int column, const QString& text);
    double ReadNum(int row, int column) const;
    bool WriteNum(int row, int column, double number);
    bool ReadBool(int row, int column) const;
    bool WriteBool(int row, int column, bool value);
    bool ReadBlank(int row, int column) const;
    bool WriteBlank(int row, int column);
    int LastRow() const;
    int LastCol() const;
    QString GetName() const;
    bool InsertRow(int row, int column);
    QString GetCellType(int row, int column) const;
    bool IsFormula(int row, int column) const;
    QString ReadFormula(int row, int column) const;
    void SetName(const QString& name);
    void setColWidth(int column, int width);
    void setRowHeight(int row, int height);
    // Kinds 1 to 6; any other rewrites the value and keeps the cell's format.
    void SetCellFormat(int row, int column, int kind);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    // A script position inside the sheet's limits.
    static bool Inside(int row, int column);

    QXlsx::Worksheet* m_sheet;
    QXlsx::Document* m_workbook;
};
OLK_TYPE_NAME(C_OLKExcelSheet, "class C_OLKExcelSheet")
OLK_TYPE_NAME(QXlsx::Worksheet, "class QXlsx::Worksheet")
OLK_TYPE_NAME(QXlsx::Document, "class QXlsx::Document")
