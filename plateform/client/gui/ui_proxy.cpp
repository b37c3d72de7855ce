/*
 * Builds the network settings dialog as a form with a proxy section, a port section and an
 * OK/Cancel box. setupUi creates widgets without text, and retranslateUi then fills in every
 * caption and combo entry, so it can be repeated after a language change. The proxy fields start
 * disabled and nothing here enables them; that is left to the code using the form. Reading the
 * entered values is also up to that code.
 */
#include "ui_proxy.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSpacerItem>

namespace UiProxyLocal {
// Returns the same pointer with its concrete type, so an object can be created, named and stored
// in one expression. It works for widgets and layouts alike, but not for spacer items, which are
// no QObjects and have no name.
template <class T>
T* ProxyNamed(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Looks the text up in the context "Proxy" and returns the source text itself if no translation is
// found.
QString ProxyTr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("Proxy", text, disambiguation);
}

constexpr Qt::Alignment kProxyLabelAlignment = Qt::AlignRight | Qt::AlignVCenter;
}  // namespace UiProxyLocal
using namespace UiProxyLocal;

void Ui_Proxy::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("Proxy"));
    dialog->resize(390, 342);
    QIcon icon;
    icon.addFile(QStringLiteral("icon.ico"), QSize(), QIcon::Normal, QIcon::Off);
    dialog->setWindowIcon(icon);

    formLayout = ProxyNamed(new QFormLayout(dialog), "formLayout");
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // This places the label widgets within their column; the alignment set on single labels places
    // the text inside the label.
    formLayout->setLabelAlignment(kProxyLabelAlignment);

    m_proxyLabel = ProxyNamed(new QLabel(dialog), "m_proxyLabel");
    m_proxyLabel->setProperty("titleLabel", true);
    // Row numbers are explicit and leave gaps, such as 0, 4 and 5. A new row must use a free
    // number, because a cell that is already occupied is not replaced.
    formLayout->setWidget(1, QFormLayout::SpanningRole, m_proxyLabel);
    m_enableProxy = ProxyNamed(new QCheckBox(dialog), "m_enableProxy");
    formLayout->setWidget(2, QFormLayout::LabelRole, m_enableProxy);
    label = ProxyNamed(new QLabel(dialog), "label");
    label->setAlignment(kProxyLabelAlignment);
    formLayout->setWidget(3, QFormLayout::LabelRole, label);
    m_proxyType = ProxyNamed(new QComboBox(dialog), "m_proxyType");
    // The proxy fields start disabled to agree with the unticked check box above.
    m_proxyType->setEnabled(false);
    // Three blank entries reserve indices 0 to 2. retranslateUi names them by index, so adding or
    // removing one means changing both places; setItemText does nothing for an index that does not
    // exist.
    m_proxyType->addItem(QString());
    m_proxyType->addItem(QString());
    m_proxyType->addItem(QString());
    formLayout->setWidget(3, QFormLayout::FieldRole, m_proxyType);
    label_2 = ProxyNamed(new QLabel(dialog), "label_2");
    label_2->setAlignment(kProxyLabelAlignment);
    formLayout->setWidget(6, QFormLayout::LabelRole, label_2);
    m_host = ProxyNamed(new QLineEdit(dialog), "m_host");
    m_host->setEnabled(false);
    formLayout->setWidget(6, QFormLayout::FieldRole, m_host);
    label_3 = ProxyNamed(new QLabel(dialog), "label_3");
    formLayout->setWidget(8, QFormLayout::LabelRole, label_3);
    m_port = ProxyNamed(new QLineEdit(dialog), "m_port");
    m_port->setEnabled(false);
    formLayout->setWidget(8, QFormLayout::FieldRole, m_port);
    label_4 = ProxyNamed(new QLabel(dialog), "label_4");
    label_4->setAlignment(kProxyLabelAlignment);
    formLayout->setWidget(9, QFormLayout::LabelRole, label_4);
    m_user = ProxyNamed(new QLineEdit(dialog), "m_user");
    m_user->setEnabled(false);
    formLayout->setWidget(9, QFormLayout::FieldRole, m_user);
    label_5 = ProxyNamed(new QLabel(dialog), "label_5");
    label_5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label_5->setScaledContents(false);
    label_5->setAlignment(kProxyLabelAlignment);
    formLayout->setWidget(11, QFormLayout::LabelRole, label_5);
    m_pwd = ProxyNamed(new QLineEdit(dialog), "m_pwd");
    m_pwd->setEnabled(false);
    m_pwd->setEchoMode(QLineEdit::Password);
    formLayout->setWidget(11, QFormLayout::FieldRole, m_pwd);
    // The layout owns the spacers, and no member points to them. Those with an expanding policy
    // take the spare height between the sections and above the buttons.
    formLayout->setItem(12, QFormLayout::LabelRole,
                        new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    formLayout->setItem(13, QFormLayout::LabelRole, new QSpacerItem(20, 80, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_portLabel = ProxyNamed(new QLabel(dialog), "m_portLabel");
    m_portLabel->setProperty("titleLabel", true);
    formLayout->setWidget(14, QFormLayout::SpanningRole, m_portLabel);
    label_6 = ProxyNamed(new QLabel(dialog), "label_6");
    formLayout->setWidget(15, QFormLayout::LabelRole, label_6);
    m_portCombo = ProxyNamed(new QComboBox(dialog), "m_portCombo");
    // One blank entry at index 0, named in retranslateUi. Unlike the proxy fields, this box is
    // enabled from the start.
    m_portCombo->addItem(QString());
    formLayout->setWidget(15, QFormLayout::FieldRole, m_portCombo);
    formLayout->setItem(16, QFormLayout::LabelRole, new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    formLayout->setItem(17, QFormLayout::LabelRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = ProxyNamed(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    formLayout->setWidget(18, QFormLayout::SpanningRole, buttonBox);

    // Texts come first here, but the by-name connection has to stay after all the naming above,
    // since it searches the dialog's children by object name.
    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_Proxy::retranslateUi(QDialog* dialog)
{
    // The octal escapes are the two UTF-8 bytes of é, which keeps the source plain ASCII. They are
    // part of the lookup key, so translation files must hold the same text.
    dialog->setWindowTitle(ProxyTr("Configuration r\303\251seau"));
    m_proxyLabel->setText(ProxyTr("> PROXY"));
    m_enableProxy->setText(ProxyTr("Activer le proxy"));
    label->setText(ProxyTr("Type de proxy :"));
    // Setting the text by index keeps the current selection, which clearing and refilling the box
    // would lose.
    m_proxyType->setItemText(0, ProxyTr("D\303\251tection automatique"));
    m_proxyType->setItemText(1, ProxyTr("HTTPS"));
    m_proxyType->setItemText(2, ProxyTr("SOCKS5"));
    label_2->setText(ProxyTr("Adresse :"));
    label_3->setText(ProxyTr("Port :"));
    label_4->setText(ProxyTr("Utilisateur :"));
    label_5->setText(ProxyTr("Mot de passe :"));
    m_portLabel->setText(ProxyTr("> PORTS TCP ET UDP"));
    label_6->setText(ProxyTr("Port :"));
    // The second argument tells translators which meaning is intended; it is part of the lookup
    // and is not displayed.
    m_portCombo->setItemText(0, ProxyTr("Automatique", "automatic port detection"));
}
