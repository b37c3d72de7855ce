#pragma once
#include <QObject>
#include <QString>
#include <QWidget>

// Named children for the panel shells that stand in for panels whose forms come later: each
// shell carries the objects the main window reaches by name, with the class whose signal the
// window connects, so the window's code and connections are the ones the real forms get.
namespace TShellWidgets {

template <class T>
T* Add(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The child of root with that object name and class; null when there is none.
template <class T>
T* Find(const QObject* root, const char* name)
{
    return root ? root->findChild<T*>(QLatin1String(name)) : nullptr;
}

}  // namespace TShellWidgets
