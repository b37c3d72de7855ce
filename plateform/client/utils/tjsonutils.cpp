/*
 * Flattens a cJSON tree into a hash of strings and builds an object back from such a hash. On the
 * way down each node receives a label from its parent and is stored under a key made of that label
 * and its own name, so a key holds one level of ancestry and not the full path. On the way back, a
 * "{}" value sends the builder through the whole hash again for the keys under that object's
 * prefix.
 */
#include "tjsonutils.h"

#include <QSet>

#include <cjson/cJSON.h>
#include <cmath>

namespace {
// Integer part, truncated toward zero; beyond 64 bits the double's own integral digits.
QString IntegerText(double value)
{
    const double whole = std::trunc(value);
    // The bounds lie just inside the 64-bit range, so the cast cannot overflow; -3.7 gives "-3".
    // NaN fails both comparisons and takes the other path.
    if (whole > -9.2e18 && whole < 9.2e18) return QString::number(qint64(whole));
    return QString::number(whole, 'f', 0);
}

// The building set holds the prefixes of the objects open on the current recursion path. The
// caller owns the returned object.
cJSON* BuildObject(const QHash<QString, QString>& hash, const QString& prefix, QSet<QString>& building)
{
    cJSON* object = cJSON_CreateObject();
    if (!object) return nullptr;
    building.insert(prefix);
    for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) {
        const QString& key = it.key();
        QString name;
        if (prefix.isEmpty()) {
            if (key.startsWith(QLatin1Char('_'))) continue;
            name = key;
        } else {
            if (!key.startsWith(prefix)) continue;
            // With the prefix "_a_", the key "_a_b" gives the member "b".
            name = key.mid(prefix.size());
        }
        const QByteArray memberName = name.toUtf8();
        cJSON* member = nullptr;
        if (it.value() == QLatin1String("{}")) {
            const QString childPrefix = QLatin1Char('_') + name + QLatin1Char('_');
            // Keys such as "a" = {} and "_a_a" = {} name an object inside itself: the inner
            // one stays empty instead of being built again without end.
            member = building.contains(childPrefix) ? cJSON_CreateObject()
                                                    : BuildObject(hash, childPrefix, building);
        } else {
            member = cJSON_CreateString(it.value().toUtf8().constData());
        }
        // cJSON copies the name and the object takes over the member, so neither is released here.
        // A member that could not be allocated is left out.
        if (member) cJSON_AddItemToObject(object, memberName.constData(), member);
    }
    // Only enclosing objects are barred: once this one is complete, a sibling with the same prefix
    // can be built in full.
    building.remove(prefix);
    return object;
}
}

// For {"list":[{"x":1}]} the hash receives "list" = "[]", "_list#1_" = "{}" and "_list#1_x" = "1".
void FlattenJSON(const cJSON* node, QHash<QString, QString>& hash, const QString& label)
{
    if (!node) return;
    const QString prefix = label.isEmpty() ? QString() : QLatin1Char('_') + label + QLatin1Char('_');
    const QString name = node->string ? QString::fromUtf8(node->string) : QString();
    const QString key = prefix + name;
    // A node without a name, such as an array element, passes its own label down, so its members
    // still find a parent name.
    const QString handedOn = name.isEmpty() ? label : name;
    // The root has neither label nor name: it stores no entry itself, but its children are still
    // visited.
    const bool keyed = !key.isEmpty();

    if (cJSON_IsFalse(node)) {
        if (keyed) hash.insert(key, QStringLiteral("0"));
    } else if (cJSON_IsTrue(node)) {
        if (keyed) hash.insert(key, QStringLiteral("1"));
    } else if (cJSON_IsNumber(node)) {
        if (keyed) hash.insert(key, IntegerText(node->valuedouble));
    } else if (cJSON_IsString(node)) {
        if (keyed) hash.insert(key, QString::fromUtf8(node->valuestring ? node->valuestring : ""));
    } else if (cJSON_IsArray(node)) {
        if (keyed) hash.insert(key, QStringLiteral("[]"));
        int n = 1;
        for (const cJSON* element = node->child; element; element = element->next, ++n)
            FlattenJSON(element, hash, handedOn + QLatin1Char('#') + QString::number(n));
    } else if (cJSON_IsObject(node)) {
        if (keyed) hash.insert(key, QStringLiteral("{}"));
        for (const cJSON* member = node->child; member; member = member->next)
            FlattenJSON(member, hash, handedOn);
    }
    // null (and raw text, which parsing never makes) store nothing.
}

QHash<QString, QString> JSONToHash(const cJSON* tree)
{
    QHash<QString, QString> hash;
    FlattenJSON(tree, hash, QString());
    return hash;
}

cJSON* HashToJSON(const QHash<QString, QString>& hash, const QString& prefix)
{
    QSet<QString> building;
    return BuildObject(hash, prefix, building);
}
