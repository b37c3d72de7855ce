#!/usr/bin/python3
"""Workbooks for the tests, written by an outside library (openpyxl), and any workbook dumped
as JSON so that tests read what another reader sees.

  workbooks.py fixture OUT     sheets "A", "B" and a chart sheet "C", "B" active
  workbooks.py raw OUT         one sheet with inline strings and the "str", "e", "d" and an
                               unknown cell type, written as raw XML
  workbooks.py xlsm OUT        the fixture with a macro part "xl/vbaProject.bin"
  workbooks.py big OUT CELLS   one sheet of CELLS numbers and texts, 10 columns wide
  workbooks.py dump FILE       JSON on stdout
"""
import hashlib
import io
import json
import re
import sys
import zipfile

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.workbook.defined_name import DefinedName

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def rewrite_entry(path, name, change):
    """Rewrites one entry of a zip through change(bytes) -> bytes, the others as they are."""
    with zipfile.ZipFile(path) as source:
        entries = [(info, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for info, data in entries:
            target.writestr(info.filename, change(data) if info.filename == name else data)


def sheet_part(path, title):
    """The worksheet entry of the sheet of that title (openpyxl numbers them in order)."""
    with zipfile.ZipFile(path) as z:
        workbook = z.read("xl/workbook.xml").decode()
        rels = z.read("xl/_rels/workbook.xml.rels").decode()
    rid = re.search(r'<sheet [^>]*name="%s"[^>]*r:id="([^"]+)"' % re.escape(title), workbook)
    if not rid:
        rid = re.search(r'<sheet [^>]*r:id="([^"]+)"[^>]*name="%s"' % re.escape(title), workbook)
    target = re.search(r'<Relationship [^>]*Id="%s"[^>]*Target="([^"]+)"' % rid.group(1), rels)
    if not target:
        target = re.search(r'<Relationship [^>]*Target="([^"]+)"[^>]*Id="%s"' % rid.group(1), rels)
    name = target.group(1).lstrip("/")
    return name if name.startswith("xl/") else "xl/" + name


def fixture(out):
    wb = openpyxl.Workbook()
    a = wb.active
    a.title = "A"
    a["A1"] = "hello"
    a["A2"] = 3.5
    a["A3"] = True
    a["A4"] = "=SUM(A2:A2)"
    a["A5"] = "=SUM(A3:A3)"
    b = wb.create_sheet("B")
    b["A1"] = "merged"
    b["C3"] = 7
    b.merge_cells("A1:B2")
    wb.defined_names.append(DefinedName("Total", attr_text="A!$A$2"))
    chart_sheet = wb.create_chartsheet("C")
    chart = BarChart()
    chart.add_data(Reference(a, min_col=1, min_row=2, max_row=3))
    chart_sheet.add_chart(chart)
    wb.active = 1
    a.sheet_view.tabSelected = False
    b.sheet_view.tabSelected = True
    wb.save(out)
    # A4:A5 as one shared formula: A5 becomes the shared child of A4.
    part = sheet_part(out, "A")

    def share(data):
        text = data.decode()
        text = re.sub(r'(<c r="A4"[^>]*>)<f>SUM\(A2:A2\)</f>', r'\1<f t="shared" ref="A4:A5" si="0">SUM(A2:A2)</f>', text)
        text = re.sub(r'(<c r="A5"[^>]*>)<f>SUM\(A3:A3\)</f>', r'\1<f t="shared" si="0"/>', text)
        assert 'si="0"/>' in text, "the shared formula was not written"
        return text.encode()

    rewrite_entry(out, part, share)
    # openpyxl writes texts inline: A1 moves into a shared-string table of rich-text runs with
    # a phonetic run, which readers leave out.
    rewrite_entry(out, part, lambda data: re.sub(
        rb'<c r="A1" t="inlineStr"><is><t>hello</t></is></c>', b'<c r="A1" t="s"><v>0</v></c>', data))
    with zipfile.ZipFile(out) as source:
        entries = [(info.filename, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in entries:
            if name == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType='
                                    b'"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
            elif name == "xl/_rels/workbook.xml.rels":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/'
                                    b'officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
            target.writestr(name, data)
        target.writestr("xl/sharedStrings.xml", ('<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="1" '
                        'uniqueCount="1"><si><r><t>hel</t></r><r><rPr><b/></rPr><t>lo</t></r><rPh sb="0" eb="1"><t>ha</t>'
                        '</rPh></si></sst>' % MAIN))


RAW_SHEET = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="%s"><sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><r><t>in</t></r><r><t>line</t></r><rPh sb="0" eb="1"><t>x</t></rPh></is></c></row>
<row r="2"><c r="A2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c></row>
<row r="3"><c r="A3" t="e"><v>#DIV/0!</v></c></row>
<row r="4"><c r="A4" t="d"><v>2024-05-03T14:07:00</v></c></row>
<row r="5"><c r="A5" t="zz"><v>1</v></c></row>
<row r="6"><c t="n"><v>1</v></c><c><v>2</v></c></row>
</sheetData></worksheet>""" % MAIN


def raw(out, sheet_xml=RAW_SHEET):
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", """<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
</Types>""")
        z.writestr("_rels/.rels", """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>""")
        z.writestr("xl/workbook.xml", """<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="%s" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="R" sheetId="1" r:id="rId1"/></sheets></workbook>""" % MAIN)
        z.writestr("xl/_rels/workbook.xml.rels", """<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>""")
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)


def xlsm(out):
    fixture(out)
    with zipfile.ZipFile(out) as source:
        entries = [(info.filename, source.read(info.filename)) for info in source.infolist()]
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in entries:
            if name == "[Content_Types].xml":
                text = data.decode()
                text = text.replace("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                                    "application/vnd.ms-excel.sheet.macroEnabled.main+xml")
                text = text.replace("<Default ", '<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/><Default ', 1)
                data = text.encode()
            elif name == "xl/_rels/workbook.xml.rels":
                data = data.decode().replace("</Relationships>",
                    '<Relationship Id="rIdVba" Type="http://schemas.microsoft.com/office/2006/relationships/vbaProject" Target="vbaProject.bin"/></Relationships>').encode()
            target.writestr(name, data)
        target.writestr("xl/vbaProject.bin", bytes(range(256)) * 16)


def big(out, cells):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    for i in range(cells):
        row, column = divmod(i, 10)
        ws.cell(row=row + 1, column=column + 1, value=i * 0.5 if i % 2 else "t%d" % (i % 1000))
    wb.save(out)


def colour(c):
    if c is None:
        return None
    return c.rgb if isinstance(c.rgb, str) else None


def dump(path):
    result = {"entries": {}}
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            result["entries"][info.filename] = hashlib.sha1(z.read(info.filename)).hexdigest()
        types = z.read("[Content_Types].xml").decode()
        result["content_types"] = types
        result["workbook_xml"] = z.read("xl/workbook.xml").decode() if "xl/workbook.xml" in z.namelist() else ""
    wb = openpyxl.load_workbook(path)
    result["sheets"] = wb.sheetnames
    result["active"] = wb.active.title if wb.active is not None else None
    result["defined_names"] = sorted(d.name for d in wb.defined_names.definedName)
    result["cells"] = {}
    for ws in wb.worksheets:
        sheet = {"cells": {}, "columns": {}, "rows": {}, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                 "tab_selected": bool(ws.sheet_view.tabSelected)}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None and cell.style_id == 0 and not cell.has_style:
                    continue
                value = cell.value
                if not isinstance(value, (str, int, float, bool, type(None))):
                    value = str(value)
                fill = cell.fill
                border = cell.border
                sheet["cells"][cell.coordinate] = {
                    "value": value,
                    "type": cell.data_type,
                    "bold": bool(cell.font.b),
                    "italic": bool(cell.font.i),
                    "font_color": colour(cell.font.color),
                    "fill": fill.fill_type,
                    "fg": colour(fill.fgColor) if fill.fill_type else None,
                    "bg": colour(fill.bgColor) if fill.fill_type else None,
                    "border": [getattr(border, side).style for side in ("left", "right", "top", "bottom")],
                    "border_color": [colour(getattr(border, side).color) for side in ("left", "right", "top", "bottom")],
                }
        for key, dim in ws.column_dimensions.items():
            if dim.width is not None and dim.customWidth:
                sheet["columns"][key] = dim.width
        for key, dim in ws.row_dimensions.items():
            if dim.height is not None:
                sheet["rows"][str(key)] = dim.height
        result["cells"][ws.title] = sheet
    json.dump(result, sys.stdout, indent=1, sort_keys=True)


def main(argv):
    command = argv[1]
    if command == "fixture":
        fixture(argv[2])
    elif command == "raw":
        raw(argv[2])
    elif command == "xlsm":
        xlsm(argv[2])
    elif command == "big":
        big(argv[2], int(argv[3]))
    elif command == "dump":
        dump(argv[2])
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
