#!/usr/bin/python3
"""Small office documents for the converter's tests, written with zipfile alone:
    officedocs.py docx <path> <pages>
    officedocs.py odt <path> <pages>
A4 pages, one line of text on each ("Page <n>"), a page break between two pages.
"""
import sys
import zipfile

DOCX_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""

DOCX_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""


def docx(path, pages):
    body = []
    for n in range(1, pages + 1):
        runs = '<w:r><w:t>Page %d</w:t></w:r>' % n
        if n < pages:
            runs += '<w:r><w:br w:type="page"/></w:r>'
        body.append('<w:p>%s</w:p>' % runs)
    # A4 in twentieths of a point, margins of 2 cm.
    section = ('<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
               '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="0" w:footer="0" w:gutter="0"/>'
               '</w:sectPr>')
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
                '<w:body>%s%s</w:body></w:document>') % ("".join(body), section)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", DOCX_TYPES)
        z.writestr("_rels/.rels", DOCX_RELS)
        z.writestr("word/document.xml", document)


ODT_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"')

ODT_MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>
<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>
</manifest:manifest>"""


def odt(path, pages):
    styles = ('<?xml version="1.0" encoding="UTF-8"?><office:document-styles %s>'
              '<office:automatic-styles><style:page-layout style:name="A4">'
              '<style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" '
              'fo:margin-top="2cm" fo:margin-bottom="2cm" fo:margin-left="2cm" fo:margin-right="2cm"/>'
              '</style:page-layout></office:automatic-styles>'
              '<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="A4"/>'
              '</office:master-styles></office:document-styles>') % ODT_NS
    paragraphs = []
    for n in range(1, pages + 1):
        style = ' text:style-name="Break"' if n > 1 else ""
        paragraphs.append('<text:p%s>Page %d</text:p>' % (style, n))
    content = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content %s>'
               '<office:automatic-styles><style:style style:name="Break" style:family="paragraph">'
               '<style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>'
               '<office:body><office:text>%s</office:text></office:body></office:document-content>'
               ) % (ODT_NS, "".join(paragraphs))
    with zipfile.ZipFile(path, "w") as z:
        # The type comes first and stored, as the format asks.
        z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
        z.writestr("META-INF/manifest.xml", ODT_MANIFEST, zipfile.ZIP_DEFLATED)
        z.writestr("styles.xml", styles, zipfile.ZIP_DEFLATED)
        z.writestr("content.xml", content, zipfile.ZIP_DEFLATED)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("docx", "odt"):
        sys.stderr.write(__doc__)
        return 2
    kind, path, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
    (docx if kind == "docx" else odt)(path, pages)
    return 0


if __name__ == "__main__":
    sys.exit(main())
