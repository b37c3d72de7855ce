#pragma once
#include <QString>

// One package of a back-end catalogue, read from one element of its "packages" array. Two
// records are the same package when their package keys are equal.
struct s_TCatalogPackage
{
    QString m_packageKey;              // "package_key"
    QString m_name;                    // "name"
    QString m_description;             // "description"
    QString m_descPackageVersion;      // "desc_package_version"
    QString m_descriptionResourceUrl;  // "description_resource_url"

    bool IsSamePackage(const s_TCatalogPackage& other) const { return m_packageKey == other.m_packageKey; }
};
