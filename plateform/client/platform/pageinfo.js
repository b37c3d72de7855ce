// Run by "mutool run pageinfo.js <document>": prints what "mutool info -M" prints of a PDF,
// for the documents that "info" does not read (XPS, CBZ): the page count, then page 1's bounds
// as the one media box. The document comes as an argument, never as part of this text.
var path = scriptArgs[0];
var doc = typeof Document.openDocument === "function" ? Document.openDocument(path) : new Document(path);
var count = doc.countPages();
print("Pages: " + count);
if (count > 0) {
    // mupdf 1.21 names it bound(); later releases getBounds().
    var page = doc.loadPage(0);
    var b = typeof page.getBounds === "function" ? page.getBounds() : page.bound();
    print("Mediaboxes (1):");
    print("\t1\t(0 0 R):\t[ " + b[0] + " " + b[1] + " " + b[2] + " " + b[3] + " ]");
}
