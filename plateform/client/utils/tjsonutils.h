#pragma once
#include <QHash>
#include <QString>

struct cJSON;

// Conversions between cJSON trees and the flat hash that back-end bodies and answers are
// read and built as: members of the root by name, "_" + parent + "_" + name below,
// "{}" and "[]" for objects and arrays, array elements labelled parent + "#" + n from 1.

// Adds the entries of the node and everything below it; the label is the one the node
// received from its parent (empty for a root). A null node adds nothing.
void FlattenJSON(const cJSON* node, QHash<QString, QString>& hash, const QString& label);
// A new hash of the whole tree; empty for a null tree.
QHash<QString, QString> JSONToHash(const cJSON* tree);
// A new object built from the entries under the prefix (empty prefix: the keys that do not
// begin with "_"). The caller owns the tree and frees it with cJSON_Delete.
cJSON* HashToJSON(const QHash<QString, QString>& hash, const QString& prefix);
