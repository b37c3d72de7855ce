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

namespace {
template <class T>
T* Named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString Tr(const char* text, const char* disambiguation = nullptr)
{
    return QCoreApplication::translate("Proxy", text, disambiguation);
}

constexpr Qt::Alignment kLabelAlignment = Qt::AlignRight | Qt::AlignVCenter;
}  // namespace

void Ui_Proxy::setupUi(QDialog* dialog)
{
    if (dialog->objectName().isEmpty()) dialog->setObjectName(QStringLiteral("Proxy"));
    dialog->resize(390, 342);
    QIcon icon;
    icon.addFile(QStringLiteral("icon.ico"), QSize(), QIcon::Normal, QIcon::Off);
    dialog->setWindowIcon(icon);

    formLayout = Named(new QFormLayout(dialog), "formLayout");
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    formLayout->setLabelAlignment(kLabelAlignment);

    m_proxyLabel = Named(new QLabel(dialog), "m_proxyLabel");
    m_proxyLabel->setProperty("titleLabel", true);
    formLayout->setWidget(1, QFormLayout::SpanningRole, m_proxyLabel);
    m_enableProxy = Named(new QCheckBox(dialog), "m_enableProxy");
    formLayout->setWidget(2, QFormLayout::LabelRole, m_enableProxy);
    label = Named(new QLabel(dialog), "label");
    label->setAlignment(kLabelAlignment);
    formLayout->setWidget(3, QFormLayout::LabelRole, label);
    m_proxyType = Named(new QComboBox(dialog), "m_proxyType");
    m_proxyType->setEnabled(false);
    m_proxyType->addItem(QString());
    m_proxyType->addItem(QString());
    m_proxyType->addItem(QString());
    formLayout->setWidget(3, QFormLayout::FieldRole, m_proxyType);
    label_2 = Named(new QLabel(dialog), "label_2");
    label_2->setAlignment(kLabelAlignment);
    formLayout->setWidget(6, QFormLayout::LabelRole, label_2);
    m_host = Named(new QLineEdit(dialog), "m_host");
    m_host->setEnabled(false);
    formLayout->setWidget(6, QFormLayout::FieldRole, m_host);
    label_3 = Named(new QLabel(dialog), "label_3");
    formLayout->setWidget(8, QFormLayout::LabelRole, label_3);
    m_port = Named(new QLineEdit(dialog), "m_port");
    m_port->setEnabled(false);
    formLayout->setWidget(8, QFormLayout::FieldRole, m_port);
    label_4 = Named(new QLabel(dialog), "label_4");
    label_4->setAlignment(kLabelAlignment);
    formLayout->setWidget(9, QFormLayout::LabelRole, label_4);
    m_user = Named(new QLineEdit(dialog), "m_user");
    m_user->setEnabled(false);
    formLayout->setWidget(9, QFormLayout::FieldRole, m_user);
    label_5 = Named(new QLabel(dialog), "label_5");
    label_5->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    label_5->setScaledContents(false);
    label_5->setAlignment(kLabelAlignment);
    formLayout->setWidget(11, QFormLayout::LabelRole, label_5);
    m_pwd = Named(new QLineEdit(dialog), "m_pwd");
    m_pwd->setEnabled(false);
    m_pwd->setEchoMode(QLineEdit::Password);
    formLayout->setWidget(11, QFormLayout::FieldRole, m_pwd);
    formLayout->setItem(12, QFormLayout::LabelRole,
                        new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    formLayout->setItem(13, QFormLayout::LabelRole, new QSpacerItem(20, 80, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_portLabel = Named(new QLabel(dialog), "m_portLabel");
    m_portLabel->setProperty("titleLabel", true);
    formLayout->setWidget(14, QFormLayout::SpanningRole, m_portLabel);
    label_6 = Named(new QLabel(dialog), "label_6");
    formLayout->setWidget(15, QFormLayout::LabelRole, label_6);
    m_portCombo = Named(new QComboBox(dialog), "m_portCombo");
    m_portCombo->addItem(QString());
    formLayout->setWidget(15, QFormLayout::FieldRole, m_portCombo);
    formLayout->setItem(16, QFormLayout::LabelRole, new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Minimum));
    formLayout->setItem(17, QFormLayout::LabelRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    buttonBox = Named(new QDialogButtonBox(dialog), "buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    formLayout->setWidget(18, QFormLayout::SpanningRole, buttonBox);

    retranslateUi(dialog);
    QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QMetaObject::connectSlotsByName(dialog);
}

void Ui_Proxy::retranslateUi(QDialog* dialog)
{
    dialog->setWindowTitle(Tr("Configuration r\303\251seau"));
    m_proxyLabel->setText(Tr("> PROXY"));
    m_enableProxy->setText(Tr("Activer le proxy"));
    label->setText(Tr("Type de proxy :"));
    m_proxyType->setItemText(0, Tr("D\303\251tection automatique"));
    m_proxyType->setItemText(1, Tr("HTTPS"));
    m_proxyType->setItemText(2, Tr("SOCKS5"));
    label_2->setText(Tr("Adresse :"));
    label_3->setText(Tr("Port :"));
    label_4->setText(Tr("Utilisateur :"));
    label_5->setText(Tr("Mot de passe :"));
    m_portLabel->setText(Tr("> PORTS TCP ET UDP"));
    label_6->setText(Tr("Port :"));
    m_portCombo->setItemText(0, Tr("Automatique", "automatic port detection"));
}
