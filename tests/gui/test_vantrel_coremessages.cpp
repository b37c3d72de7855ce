// Core messages through the window: what the receiving stage keeps, the boxes it shows, and
// the actions of the account, connection and join codes. (The seeded fuzz of both operations is
// in test_vantrel_coremessages_fuzz.cpp.)
#include "c_tcalltracerecorder.h"
#include "c_ttaggingtranslator.h"
#include "c_tcontactmanager.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_teventmanager.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tpromptrecorder.h"
#include "c_tsettingspanel.h"
#include "c_ttimedmessagebox.h"
#include "tscripteventtypes.h"
#include "tvantrelworld.h"
#include "ui_whatsnew.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QToolButton>

namespace {
// Texts with several fields are put together and split with this separator, so the tests hold no
// copy of the character itself.
const QString kSep = TGuiMessage::kFieldSeparator;

// An empty string still takes its place between two separators. The receiver reads fields by
// position, so a missing value has to be passed as "" and not left out.
QString Join(const QStringList& fields)
{
    return fields.join(kSep);
}

// The 24 settings fields with the given ones replaced.
QString ConfText(const QMap<int, QString>& changes)
{
    // Positions count from 0. The tests replace 6 and 7 (microphone and sound volume), 10
    // (language), 13 to 15 (proxy type, host, port) and 19 and 20 (invitation and message sounds).
    // Adding or dropping an entry shifts the positions after it and breaks the count of 24.
    QStringList f = {"a@b.cd", "nick", "0102", "pw", "", "1", "70", "70", "0", "0", "fr", "1",
                     "0",      "10",   "",     "0",  "", "", "1", "0",  "0",  "1", "0", "443"};
    // The keys have to lie between 0 and 23, because indexing a QStringList does not grow it and a
    // larger key would write outside the list.
    for (auto it = changes.begin(); it != changes.end(); ++it) f[it.key()] = it.value();
    return Join(f);
}

// The helpers look the widgets up again at each call, so a test sees the state after its latest
// message and not a saved copy.
class VantrelMessages : public VantrelWorld
{
protected:
    QList<C_TTimedMessageBox*> Boxes() const { return m_window->findChildren<C_TTimedMessageBox*>(); }
    void CloseBoxes()
    {
        // The list is a copy, so deleting its boxes does not disturb the loop. A plain delete
        // takes a box out of the window's children at once, which lets the next Boxes() count
        // start from zero without an event loop turn; deleteLater() would not.
        qDeleteAll(Boxes());
    }
    QLabel* ErrorLogin() { return Admin().GetLoginPanel()->GetUi().m_errorLogin; }
    // The index of the central stacked widget, the same numbering that ShowCentralPage() takes.
    int Page() const { return C_TVantrelProbe(*m_window).Ui().stackedWidgetTable->currentIndex(); }
    QList<TEvent> Posted() const { return m_main->GetEventManager()->GetPosted(); }
};
}  // namespace

TEST_F(VantrelMessages, SettingsFieldsAreBoundedAndMapped)
{
    struct S_TCase
    {
        QMap<int, QString> fields;
        int mic;
        int sound;
    };
    // A volume out of range falls back to 50 instead of being clamped: "150" gives 50, not 100.
    // Zero differs between the two: the sound keeps 0 as silence, while the microphone starts at
    // 1, so its "0" also becomes 50. The volume not named in a case stays at the default 70.
    const QList<S_TCase> volumes = {{{{6, "0"}}, 50, 70}, {{{6, "150"}}, 50, 70}, {{{7, "0"}}, 70, 0},
                                    {{{7, "150"}}, 70, 50}, {{{7, "-3"}}, 70, 50}, {{{6, "1"}, {7, "100"}}, 1, 100}};
    for (const S_TCase& c : volumes) {
        Message(TGuiMessage::CORE_CONF, 0, ConfText(c.fields));
        EXPECT_EQ(m_probe->MicVolume(), c.mic);
        EXPECT_EQ(m_probe->SoundVolume(), c.sound);
    }
    const QList<QPair<QString, int>> languages = {{"fr", 0}, {"en", 1}, {"de", -1}, {"pl", -1}};
    for (const auto& [code, index] : languages) {
        // No code in the list maps to 7, so an index that the message failed to write shows up.
        // "de" and "pl" do write it, with -1, whereas the unknown "xx" below leaves the 7 alone.
        m_probe->LanguageIndex() = 7;
        Message(TGuiMessage::CORE_CONF, 0, ConfText({{10, code}}));
        EXPECT_EQ(m_probe->LanguageIndex(), index) << code.toStdString();
    }
    m_probe->LanguageIndex() = 7;
    Message(TGuiMessage::CORE_CONF, 0, ConfText({{10, "xx"}}));
    EXPECT_EQ(m_probe->LanguageIndex(), 7);

    // 23 fields change nothing.
    QStringList short23 = ConfText({{6, "20"}}).split(kSep);
    // The bundle still carries "20" as its microphone volume. The 70 expected below is what the
    // earlier bundles left, so reading even part of the short one would show.
    short23.removeLast();
    Message(TGuiMessage::CORE_CONF, 0, Join(short23));
    EXPECT_EQ(m_probe->MicVolume(), 70);

    // Invitation (option 24, field 19) off and message (option 25, field 20) on land on their
    // own boxes, so the next option bundle writes them back unswapped.
    Message(TGuiMessage::CORE_CONF, 0, ConfText({{19, "0"}, {20, "1"}}));
    EXPECT_FALSE(Admin().GetSettingsPanel()->m_soundInvite->isChecked());
    EXPECT_TRUE(Admin().GetSettingsPanel()->m_soundMsg->isChecked());
    // The opposite pair is sent as well, since a box that happened to be in the right state
    // already would satisfy only one of the two messages.
    Message(TGuiMessage::CORE_CONF, 0, ConfText({{19, "1"}, {20, "0"}}));
    EXPECT_TRUE(Admin().GetSettingsPanel()->m_soundInvite->isChecked());
    EXPECT_FALSE(Admin().GetSettingsPanel()->m_soundMsg->isChecked());
}

TEST_F(VantrelMessages, SettingsFillTheProxyDialogByType)
{
    Vantrel& w = *m_window;
    // The type's number is not the entry's index: 10 is the first entry, 0 the second and 1 the
    // third. A direct use of the number as an index would fail here.
    const QList<QPair<QString, int>> types = {{"10", 0}, {"0", 1}, {"1", 2}};
    for (const auto& [type, entry] : types) {
        Message(TGuiMessage::CORE_CONF, 0, ConfText({{13, type}, {14, "proxy.host"}, {15, "3128"}}));
        EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_proxyType->currentIndex(), entry) << type.toStdString();
    }
    // Any other type leaves the box as it was.
    Message(TGuiMessage::CORE_CONF, 0, ConfText({{13, "3"}}));
    // Entry 2 is left over from the loop's last type, "1". Only the type is ignored: the host and
    // port of the same bundle are still taken, so they go from proxy.host and 3128 to the defaults
    // "" and "0".
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_proxyType->currentIndex(), 2);
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_host->text(), "");
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_port->text(), "0");
}

TEST_F(VantrelMessages, LoginSuccessFillsTheAccountAndArmsTheHomeTimers)
{
    // The fields are, in order, the own room key, email, nickname, first name, last name, company,
    // phone and the days left to validate the account. The values are all different, so two
    // swapped fields would be noticed.
    Message(TGuiMessage::CORE_LOGIN_RESULT, 0,
            Join({"CR-demo", "demo@example.test", "demo", "De", "Mo", "Acme", "0102030405", "3"}));
    EXPECT_TRUE(m_probe->LoggedIn());
    C_TSettingsPanel* s = Admin().GetSettingsPanel();
    EXPECT_EQ(s->m_emailInfo->text(), "demo@example.test");
    EXPECT_EQ(s->m_pseudoInfo->text(), "demo");
    EXPECT_EQ(s->m_firstname->text(), "De");
    EXPECT_EQ(s->m_lastname->text(), "Mo");
    EXPECT_EQ(s->m_company->text(), "Acme");
    EXPECT_EQ(s->m_phone->text(), "0102030405");
    EXPECT_EQ(Admin().GetLoginPanel()->GetUi().m_email->text(), "demo@example.test");
    EXPECT_EQ(Admin().GetContactPanel()->GetOwnRoomKey(), "CR-demo");
    // Only the arming and the intervals are checked here; the test does not wait for either timer
    // to fire.
    EXPECT_TRUE(m_probe->HomePageTimer().isActive());
    EXPECT_EQ(m_probe->HomePageTimer().interval(), 1000);
    EXPECT_TRUE(m_probe->AfterLoginTimer().isActive());
    EXPECT_EQ(m_probe->AfterLoginTimer().interval(), 2500);
    QLabel* info = Admin().GetContactPanel()->m_infoLabel;
    EXPECT_TRUE(info->text().contains("Plus que 3 jours pour valider votre compte."));
    // The notice has its text but its label remains hidden, so filling it and showing it are
    // separate steps.
    EXPECT_TRUE(info->isHidden());
    EXPECT_EQ(Admin().GetContactPanel()->stackedWidget->currentIndex(), 1);
}

TEST_F(VantrelMessages, LoginWithoutOwnRoomGoesThroughTheRoomCreation)
{
    m_probe->Started() = true;
    // The empty first field is what says there is no own room. The email then serves both as the
    // fixed name in the creation form and as the own room key. With "0" days left, the notice
    // about validating the account is not written, unlike the "3" of the test above.
    Message(TGuiMessage::CORE_LOGIN_RESULT, 0,
            Join({"", "demo@example.test", "demo", "De", "Mo", "Acme", "0102030405", "0"}));
    EXPECT_EQ(C_TVantrelProbe(*m_window).Ui().m_roomCreateName->text(), "demo@example.test");
    EXPECT_FALSE(C_TVantrelProbe(*m_window).Ui().m_roomCreateName->isEnabled());
    EXPECT_TRUE(m_probe->AccountCreated());
    EXPECT_EQ(m_probe->OwnRoomKey(), "demo@example.test");
    EXPECT_EQ(Page(), 6);
    EXPECT_FALSE(Admin().GetContactPanel()->m_infoLabel->text().contains("jours"));
}

TEST_F(VantrelMessages, LoginErrorsShowInThePanel)
{
    // The accented letters are UTF-8 bytes in octal. An octal escape ends after three digits, so
    // the "e" that follows one in "r\303\251essayer" stays a letter; a hexadecimal escape would
    // swallow it.
    const QList<QPair<qint64, QString>> cases = {
        {2, "Erreur durant la connexion .\nVeuillez r\303\251essayer plus tard."},
        {101, "Votre email est invalide"},
        {103, "Le mot de passe doit faire au moins 6 caract\303\250res"},
        {100, "Erreur d'authentification : V\303\251rifiez vos identifiants, v\303\251rifiez votre connexion ou validez "
              "votre compte."}};
    Admin().GetLoginPanel()->show();
    for (const auto& [value, text] : cases) {
        // The text is empty, so the wording comes from the result value alone.
        Message(TGuiMessage::CORE_LOGIN_RESULT, value, QString());
        EXPECT_EQ(ErrorLogin()->text(), QString::fromUtf8(text.toUtf8())) << value;
        EXPECT_FALSE(ErrorLogin()->isHidden()) << value;
        // The refusals have to run before the 777 case below, which sets the signed-in flag.
        EXPECT_FALSE(m_probe->LoggedIn());
    }
    // 777: offline sign-in, no form touched.
    Admin().GetSettingsPanel()->m_emailInfo->setText("kept");
    m_probe->Started() = true;
    Message(TGuiMessage::CORE_LOGIN_RESULT, 777, QString());
    EXPECT_TRUE(m_probe->LoggedIn());
    EXPECT_EQ(Page(), 6);
    // The 777 message brings no fields. Had it gone through the normal filling of the form, "kept"
    // would have been overwritten.
    EXPECT_EQ(Admin().GetSettingsPanel()->m_emailInfo->text(), "kept");
    EXPECT_TRUE(m_probe->HomePageTimer().isActive());
}

TEST_F(VantrelMessages, AccountErrorsAndSuccess)
{
    Ui_CreateAccountPanel& account = Admin().GetCreateAccountPanel()->GetUi();
    Message(TGuiMessage::CORE_ACCOUNT_RESULT, 105);
    EXPECT_EQ(account.m_errorCreate->text(), QString::fromUtf8("Cet email est d\303\251j\303\240 utilis\303\251"));
    Message(TGuiMessage::CORE_ACCOUNT_RESULT, 106);
    EXPECT_EQ(account.m_errorCreate->text(), "Erreur. Verifiez votre votre connexion internet.");
    // The create button is usable after an error, so the user can try again.
    EXPECT_TRUE(account.m_accountOK->isEnabled());

    m_probe->OwnRoomKey() = "CR-x";
    account.m_email->setText("new@example.test");
    account.m_pseudo->setText("newbie");
    account.m_mdp->setText("Secret12");
    Admin().GetLoginPanel()->ShowPasswordStep();
    // Commands queued by the steps above are dropped, so the single command counted below comes
    // from the success message.
    DropCommands();
    Message(TGuiMessage::CORE_ACCOUNT_RESULT, 0);
    Ui_LoginPanel& login = Admin().GetLoginPanel()->GetUi();
    // Success copies the email and password from the creation form into the login form, and one
    // command follows without a click.
    EXPECT_EQ(login.m_email->text(), "new@example.test");
    EXPECT_EQ(login.m_mdp->text(), "Secret12");
    EXPECT_TRUE(m_probe->AccountCreated());
    ASSERT_EQ(Commands().size(), 1);
    // A command starts with its 16-bit code, low byte first, so the bytes 05 00 are code 5.
    EXPECT_EQ(Commands().first().left(2), Hex("0500"));
}

TEST_F(VantrelMessages, ContactServerStates)
{
    Vantrel& w = *m_window;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ASSERT_NE(backEnd, nullptr);
    ASSERT_EQ(C_TVantrelProbe(w).ProxyUi().m_portCombo->count(), 1);
    // The back end's advertised ports come with the sign-in; none here, so the list stays.
    m_probe->ServerPort() = 8443;
    // Value 1 comes before 0 so that both page changes are seen: page 1 first, then back to page
    // 0.
    Message(TGuiMessage::CORE_CONTACT_SERVER, 1);
    EXPECT_EQ(Admin().GetContactPanel()->stackedWidget->currentIndex(), 1);
    Message(TGuiMessage::CORE_CONTACT_SERVER, 0);
    EXPECT_EQ(Admin().GetContactPanel()->stackedWidget->currentIndex(), 0);

    TestSupport::TraceClear();
    // Value 2 does several things in one go: it shows a box, opens the settings on page 7, starts
    // the network check there and posts the event that shows the left panel.
    Message(TGuiMessage::CORE_CONTACT_SERVER, 2);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->windowTitle(), QString::fromUtf8("Qellan - Probl\303\250me detect\303\251"));
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::OpenSettingsPanel"), 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TSettingsPanel::SetActivePage(7)"), 1);
    EXPECT_EQ(TestSupport::TraceCount("C_TSettingsPanel::StartNetworkCheck"), 1);
    ASSERT_FALSE(Posted().isEmpty());
    // Only the last event is looked at, as earlier messages may have posted others.
    EXPECT_EQ(Posted().last().m_type, TScriptEvent::ShowLeftPanel);
    EXPECT_TRUE(Posted().last().m_flag);
    CloseBoxes();

    // The same state reported twice leaves one box, so repeated reports do not pile up. The box of
    // value 2 was closed just before, or it would be counted too.
    Message(TGuiMessage::CORE_CONTACT_SERVER, 3);
    Message(TGuiMessage::CORE_CONTACT_SERVER, 3);
    EXPECT_EQ(Boxes().size(), 1);
}

// Code 9 fills the port list once, from the ports the back end advertised, and selects the
// server port. The advertised ports are those of the join answers, read by the back-end client.
TEST_F(VantrelMessages, ContactServerFillsThePortListFromTheAdvertisedPorts)
{
    QComboBox* combo = C_TVantrelProbe(*m_window).ProxyUi().m_portCombo;
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ASSERT_NE(backEnd, nullptr);
    auto items = [combo] {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out;
    };
    struct S_TCase
    {
        const char* advertise;  // a channel's port text, as a join answer gives it
        int serverPort;
        QStringList items;
        int current;
    };
    // The cases build on each other, because the back end keeps the ports it has parsed: the third
    // case advertises nothing and still lists 443 and 8443. Their order therefore matters. A
    // server port that is not in the list, such as 9999, selects entry 0, and the repeated 8443 of
    // the last case adds only 80.
    const QList<S_TCase> cases = {
        {"", 8443, {"Automatique"}, 0},
        {"443@8443", 8443, {"Automatique", "443", "8443"}, 2},
        {"", 443, {"Automatique", "443", "8443"}, 1},
        {"", 9999, {"Automatique", "443", "8443"}, 0},
        {"8443@80", 80, {"Automatique", "443", "8443", "80"}, 3},  // each port once
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.advertise);
        SCOPED_TRACE(c.serverPort);
        while (combo->count() > 1) combo->removeItem(combo->count() - 1);
        // The call needs this output list, but the test does not read it; the window's list is
        // filled from what the back end itself remembers.
        QList<quint16> channelPorts;
        if (*c.advertise) backEnd->ParsePortList(QString::fromLatin1(c.advertise), channelPorts);
        m_probe->ServerPort() = c.serverPort;
        Message(TGuiMessage::CORE_CONTACT_SERVER, 1);
        EXPECT_EQ(items(), c.items);
        EXPECT_EQ(combo->currentIndex(), c.current);
    }
    // A list already filled is left as it is.
    m_probe->ServerPort() = 443;
    // Port 443 is entry 1, so a new selection would move the index. It stays on 3, the port 80
    // chosen by the last case.
    Message(TGuiMessage::CORE_CONTACT_SERVER, 0);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), 3);
}

// Code 62 opens the news dialog, not modal, with the picture of the user data folder; its
// end and its "more" button reach their slots.
TEST_F(VantrelMessages, WhatsNewOpensTheNewsDialog)
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    ASSERT_NE(paths, nullptr);
    const QString picture = paths->GetUserDataFolder() + "whatsnew.png";
    // The odd size and single colour identify this picture in the label. PNG loses nothing, so the
    // pixel can be compared exactly.
    QImage news(12, 5, QImage::Format_RGB32);
    news.fill(QColor(20, 160, 90));
    ASSERT_TRUE(news.save(picture));

    // Direct children are searched by object name, which keeps the window's other dialogs out of
    // the count.
    auto dialogs = [this] {
        QList<QDialog*> out;
        for (QDialog* dialog : m_window->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            if (dialog->objectName() == "WhatsNew") out << dialog;
        return out;
    };
    Message(TGuiMessage::CORE_WHATS_NEW);
    ASSERT_EQ(dialogs().size(), 1);
    QDialog* dialog = dialogs().first();
    EXPECT_TRUE(dialog->isVisible());
    // The checks run while the dialog is open. A dialog run with its own blocking loop would keep
    // the test waiting for a click.
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->parentWidget(), m_window.get());
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Nouveaut\303\251s"));
    QLabel* view = dialog->findChild<QLabel*>("webView");
    ASSERT_NE(view, nullptr);
    const QPixmap shown = view->pixmap(Qt::ReturnByValue);
    ASSERT_EQ(shown.size(), QSize(12, 5));
    EXPECT_EQ(shown.toImage().pixelColor(6, 2), QColor(20, 160, 90));

    TestSupport::TraceClear();
    QPushButton* more = dialog->findChild<QPushButton*>("m_changeLog");
    ASSERT_NE(more, nullptr);
    more->click();
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::DialogWNEndChangeLog"), 1);
    // Ok accepts the dialog, and QDialog::Accepted is 1, the argument seen in the trace.
    dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::DialogWNEnd(1)"), 1);
    EXPECT_FALSE(dialog->isVisible());

    // Without the picture the dialog still opens, empty, and the log says why.
    ASSERT_TRUE(QFile::remove(picture));
    TestSupport::TakeLogLines();
    Message(TGuiMessage::CORE_WHATS_NEW);
    // The first dialog was closed but not deleted, so it is still a child of the window. The new
    // one comes last in the list.
    ASSERT_EQ(dialogs().size(), 2);
    EXPECT_TRUE(dialogs().last()->isVisible());
    EXPECT_TRUE(dialogs().last()->findChild<QLabel*>("webView")->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "UI ERROR > No news picture " + picture));
}

TEST(WhatsNewForm, TreeTextsAndRetranslation)
{
    QDialog dialog;
    Ui_WhatsNew form;
    form.setupUi(&dialog);
    EXPECT_EQ(dialog.objectName(), "WhatsNew");
    EXPECT_EQ(dialog.size(), QSize(496, 315));
    EXPECT_TRUE(dialog.windowIcon().isNull());
    ASSERT_NE(form.gridLayout, nullptr);
    struct S_TCell
    {
        QWidget* widget;
        int row, column, rowSpan, columnSpan;
    };
    // The picture covers the three columns of row 0. In row 1 the two button widgets take columns
    // 1 and 2, and the spacer checked below takes column 0.
    for (const S_TCell& cell : {S_TCell{form.webView, 0, 0, 1, 3}, S_TCell{form.m_changeLog, 1, 1, 1, 1},
                                S_TCell{form.buttonBox, 1, 2, 1, 1}}) {
        // For a widget that is not in the layout, getItemPosition() writes nothing. The -1 values
        // then remain and fail the comparison.
        int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
        form.gridLayout->getItemPosition(form.gridLayout->indexOf(cell.widget), &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(QList<int>({row, column, rowSpan, columnSpan}),
                  QList<int>({cell.row, cell.column, cell.rowSpan, cell.columnSpan}))
            << cell.widget->objectName().toStdString();
    }
    QLayoutItem* spacer = form.gridLayout->itemAtPosition(1, 0);
    ASSERT_NE(spacer, nullptr);
    ASSERT_NE(spacer->spacerItem(), nullptr);
    EXPECT_EQ(spacer->sizeHint(), QSize(40, 20));
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Ok);
    EXPECT_TRUE(form.webView->text().isEmpty());
    EXPECT_EQ(form.m_changeLog->text(), "En savoir plus");

    // Ok accepts the dialog.
    dialog.show();
    form.buttonBox->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // Retranslation sets the texts again in the form's context and leaves the news alone.
    QPixmap news(4, 4);
    news.fill(Qt::red);
    form.webView->setPixmap(news);
    // From here on a translated text comes back as its context, a bar and the source text. It has
    // to be created after setupUi(), or the plain texts checked above would carry the tag too.
    C_TTaggingTranslator tagging;
    form.retranslateUi(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("WhatsNew|Nouveaut\303\251s"));
    EXPECT_EQ(form.m_changeLog->text(), "WhatsNew|En savoir plus");
    // Setting a text on a QLabel drops its pixmap, so the picture survives only if retranslation
    // does not touch this label.
    EXPECT_EQ(form.webView->pixmap(Qt::ReturnByValue).size(), QSize(4, 4));
}

TEST_F(VantrelMessages, AccountUsedElsewhere)
{
    // One message reaches two places: the login panel's error line and a warning box.
    Message(TGuiMessage::CORE_USED_ELSEWHERE);
    EXPECT_EQ(ErrorLogin()->text(),
              QString::fromUtf8("<strong>Vous \303\252tes actuellement connect\303\251 sur une autre machine.</strong>"));
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->windowTitle(), QString::fromUtf8("Qellan - D\303\251connexion"));
    EXPECT_EQ(Boxes().first()->GetTimeout(), 1200);
    EXPECT_EQ(Boxes().first()->icon(), QMessageBox::Warning);
}

TEST_F(VantrelMessages, DownloadProgressRatios)
{
    Vantrel& w = *m_window;
    // The text holds the attempt number and a ratio from 0 to 1. The percentage is cut, not
    // rounded: 0.755 is 75.5 and shows as 75.
    Message(TGuiMessage::CORE_DOWNLOAD_PROGRESS, 1, "2" + kSep + "0.755");
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_progressBar->value(), 75);
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_upgradePercent->text(), "75%");
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_tryLabel->text(), "Tentative 2");
    EXPECT_EQ(Page(), 1);
    // Ratios that do not convert to a percentage give its bounds.
    const QList<QPair<QString, int>> ratios = {{"nan", 0}, {"1e300", 100}, {"-5", 0}, {"x", 0}, {"inf", 100}};
    // Converting a double that is not a number or does not fit into an int is undefined in C++, so
    // the bounds have to be applied before the conversion. A text that is no number counts as 0.
    for (const auto& [ratio, percent] : ratios) {
        Message(TGuiMessage::CORE_DOWNLOAD_PROGRESS, 1, "1" + kSep + ratio);
        EXPECT_EQ(C_TVantrelProbe(w).Ui().m_upgradePercent->text(), QString::number(percent) + "%") << ratio.toStdString();
    }
    // One field: the members keep their values.
    Message(TGuiMessage::CORE_DOWNLOAD_PROGRESS, 1, "9");
    // The 1 is the attempt sent in the loop; reading the incomplete text would have made it 9.
    EXPECT_EQ(m_probe->DownloadAttempt(), 1);
}

TEST_F(VantrelMessages, LoadingProgressShowsTheLoadingPage)
{
    Vantrel& w = *m_window;
    // Here the message's value is already the percentage, unlike the ratio of the download
    // message.
    Message(TGuiMessage::CORE_LOADING_PROGRESS, 40);
    EXPECT_EQ(Page(), 5);
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_progressBarLoading->value(), 40);
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_loadingPercent->text(), "40%");
    // Back to page 5 from another page starts again from 0 %.
    m_probe->Started() = true;
    // No progress message is sent between these calls, so the 0 can only come from the change of
    // page.
    w.ShowCentralPage(6);
    w.ShowCentralPage(5);
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_progressBarLoading->value(), 0);
    EXPECT_EQ(C_TVantrelProbe(w).Ui().m_loadingPercent->text(), "0%");
}

TEST_F(VantrelMessages, ProxyDetection)
{
    Vantrel& w = *m_window;
    // The marker in place of a host is turned into a readable sentence and is not shown as it
    // came.
    Message(TGuiMessage::CORE_PROXY_DETECTED, 0, "#NOPROXY#" + kSep + "0");
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_host->text(), QString::fromUtf8("Aucun proxy d\303\251tect\303\251"));
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_port->text(), "0");
    Message(TGuiMessage::CORE_PROXY_DETECTED, 0, "10.0.0.1" + kSep + "3128");
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_host->text(), "10.0.0.1");
    EXPECT_EQ(C_TVantrelProbe(w).ProxyUi().m_port->text(), "3128");
    Message(TGuiMessage::CORE_PROXY_DETECTED, 0, "#NOPROXY#");
    // A marker without a port is one field short and changes nothing, so the proxy of the previous
    // message is kept.
    EXPECT_EQ(m_probe->ProxyHost(), "10.0.0.1");
    EXPECT_EQ(m_probe->ProxyPort(), 3128);
}

TEST_F(VantrelMessages, LogoutEmptiesTheLoginFields)
{
    C_TSettingsPanel* s = Admin().GetSettingsPanel();
    Ui_LoginPanel& login = Admin().GetLoginPanel()->GetUi();
    // The fields are filled first, because they could otherwise be empty without the message
    // having done anything.
    for (QLineEdit* edit : {s->m_emailInfo, s->m_pseudoInfo, s->m_phone, login.m_mdp}) edit->setText("x");
    Admin().GetJoinPanel()->GetUi().m_codeEdit->GetWidget()->setText("code");
    // The choice to be remembered has a box in the login panel and another in the settings; both
    // have to be cleared.
    login.m_rememberMe->setChecked(true);
    s->m_rememberMe_2->setChecked(true);
    Message(TGuiMessage::CORE_LOGGED_OUT);
    for (QLineEdit* edit : {s->m_emailInfo, s->m_pseudoInfo, s->m_phone, login.m_mdp}) EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(Admin().GetJoinPanel()->GetUi().m_codeEdit->GetWidget()->text().isEmpty());
    EXPECT_FALSE(login.m_rememberMe->isChecked());
    EXPECT_FALSE(s->m_rememberMe_2->isChecked());
}

TEST_F(VantrelMessages, UpgradeQuestionAlternates)
{
    C_TPromptRecorder prompts;
    TestSupport::TraceClear();
    Message(TGuiMessage::CORE_UPGRADE_REQUIRED);
    ASSERT_EQ(prompts.m_information.size(), 1);
    EXPECT_EQ(prompts.m_information[0].first, "Qellan");
    EXPECT_TRUE(m_main->IsStopRequested());
    // Only every other message asks. The first shows the question and requests the stop, the
    // second just clears the flag, and the third asks again.
    Message(TGuiMessage::CORE_UPGRADE_REQUIRED);
    EXPECT_EQ(prompts.m_information.size(), 1);
    EXPECT_FALSE(m_probe->UpgradeAsked());
    Message(TGuiMessage::CORE_UPGRADE_REQUIRED);
    EXPECT_EQ(prompts.m_information.size(), 2);
}

TEST_F(VantrelMessages, RestartWaitsForTheEventLoopAndTheEndDialog)
{
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_RESTART_NEEDED, 0, QString());
    // The message has only been queued so far. Acting on it at once, inside the caller's step,
    // would fail here.
    EXPECT_FALSE(m_main->GetRestartAfterExit());
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_main->GetRestartAfterExit());
    EXPECT_TRUE(m_main->IsStopRequested());
}

TEST_F(VantrelMessages, NoRestartWhileTheEndOfSessionDialogShows)
{
    m_probe->SaveDialog()->show();
    Admin().MessageFromCoreForceAsynch(TGuiMessage::CORE_RESTART_NEEDED, 0, QString());
    // The queued message must be delivered before the checks, which would otherwise pass simply
    // because nothing had run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_main->GetRestartAfterExit());
    EXPECT_FALSE(m_main->IsStopRequested());
}

TEST_F(VantrelMessages, CrashQuestionAndFileErrorBoxes)
{
    Message(TGuiMessage::CORE_CRASH_FOUND);
    ASSERT_EQ(Boxes().size(), 1);
    C_TTimedMessageBox* box = Boxes().first();
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
    EXPECT_EQ(box->GetTimeout(), 86400);
    // The window keeps the identifier of the box it opened as a crash question, once.
    EXPECT_EQ(m_probe->CrashQuestions(), QList<int>{box->GetMessageId()});
    CloseBoxes();
    Message(TGuiMessage::CORE_FILES_UNREADABLE);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->windowTitle(), "Qellan - Erreur");
    EXPECT_EQ(Boxes().first()->icon(), QMessageBox::Critical);
}

TEST_F(VantrelMessages, ReceivingStageTexts)
{
    // The count is in pairs, so 2 stands for four texts. The empty last field is a real value and
    // must not be cut off.
    Message(TGuiMessage::CORE_CONTACT_LIST, 0, Join({"2", "A", "P", "B", ""}));
    EXPECT_EQ(m_probe->ContactList(), QStringList({"A", "P", "B", ""}));
    // Counts from outside take only the pairs that are there.
    for (const QString& count : {QStringLiteral("2147483647"), QStringLiteral("-1"), QStringLiteral("zz")}) {
        // Three texts follow the count, which makes one whole pair and a lone "B". The huge count
        // gives that pair, two texts, and "B" is dropped. A negative count, or one that is no
        // number, gives an empty list.
        Message(TGuiMessage::CORE_CONTACT_LIST, 0, Join({count, "A", "P", "B"}));
        EXPECT_EQ(m_probe->ContactList().size(), count == "2147483647" ? 2 : 0) << count.toStdString();
    }

    Message(TGuiMessage::CORE_PROGRESS, 5, "7" + kSep + "9");
    EXPECT_EQ(m_probe->ProgressTotal(3), 9);
    TestSupport::TraceClear();
    // Value -1 has no slot of its own. The four slots must not take the total 8, while the closing
    // progress still receives the 4 and the -1.
    Message(TGuiMessage::CORE_PROGRESS, -1, "4" + kSep + "8");
    for (int i = 0; i < 4; ++i) EXPECT_NE(m_probe->ProgressTotal(i), 8);
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::ShowCloseProgress(4,-1)"), 1);
}

TEST_F(VantrelMessages, ContactActionNeedsAValidIdAndOneDigit)
{
    C_TContactManager* contacts = m_main->GetContactManager();
    ASSERT_NE(contacts, nullptr);
    C_TContactManager::S_TContact contact;
    // The identifier travels as hexadecimal text, so 0x1f is the contact that "1f" names.
    contact.m_id = 0x1f;
    contacts->AddContactRecord("c@d.ef", contact);
    TestSupport::TraceClear();
    Message(TGuiMessage::CORE_CONTACT_ACTION, 0, "1f;1");
    EXPECT_EQ(TestSupport::TraceCount("C_TContactPanel::EditContact(c@d.ef,1)"), 1);
    // The bad texts cover a missing or non-hexadecimal identifier and an action that is missing,
    // has two digits or is not a digit.
    for (const char* bad : {"", ";", "1f;", "zz;1", "1f;12", ";1", "1f;x"}) {
        TestSupport::TraceClear();
        Message(TGuiMessage::CORE_CONTACT_ACTION, 0, QString::fromLatin1(bad));
        for (const QString& entry : TestSupport::Trace())
            EXPECT_FALSE(entry.startsWith("C_TContactPanel::EditContact")) << bad;
    }
}

TEST_F(VantrelMessages, BoxesWhoseTextComesWithTheMessage)
{
    // Only the part after the last dot is the extension, shown in lower case. The folder is
    // removed and "report.final" keeps its inner dot.
    Message(TGuiMessage::CORE_UNSUPPORTED_FILE, 0, "/x/y/report.final.DOCX");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->text(),
              QString::fromUtf8("L'extension de fichier \".docx\" n'est pas support\303\251e par le logiciel. Le fichier "
                                "report.final n'a pas pu \303\252tre ajout\303\251 \303\240 la table"));
    CloseBoxes();
    // Despite the code's name, value 0 reports a link that was made, and the text is the link
    // itself. The value 403 below is the refusal.
    Message(TGuiMessage::CORE_LINK_FAILED, 0, "L");
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->text(),
              QString::fromUtf8("Le lien a \303\251t\303\251 cr\303\251\303\251 et copier dans le presse-papier.\n\nL"));
    EXPECT_EQ(Boxes().first()->GetTimeout(), 86400);
    CloseBoxes();
    Message(TGuiMessage::CORE_LINK_FAILED, 403, QString());
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->text(),
              QString::fromUtf8("Vous n'\303\252tes pas authoris\303\251 \303\240 cr\303\251er un lien sur cette salle."));
}

TEST_F(VantrelMessages, JoinRefusals)
{
    TestSupport::TraceClear();
    // Result values belong to their message: 103 is a wrong room password here, but a password
    // that is too short in the sign-in result.
    Message(TGuiMessage::CORE_JOIN_RESULT, 103);
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_EQ(Boxes().first()->windowTitle(), "Qellan - Connexion impossible");
    EXPECT_EQ(Boxes().first()->text(), "Le mot de passe pour cette salle est incorrect.");
    EXPECT_EQ(Boxes().first()->GetTimeout(), 600);
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::RefreshSavedMeetings"), 1);  // the end of ShowTableLeft
    CloseBoxes();

    // The flag is set by hand to show that result 5 clears it without opening a box.
    m_probe->InTable() = true;
    Message(TGuiMessage::CORE_JOIN_RESULT, 5);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_FALSE(m_probe->InTable());
    Message(TGuiMessage::CORE_JOIN_RESULT, 0);
    EXPECT_TRUE(Boxes().isEmpty());

    // The two messages treat repeats differently: a contact connection refused twice with the same
    // value shows one box, a join refused twice shows two.
    Message(TGuiMessage::CORE_CONTACT_CONNECT_RESULT, 42);
    Message(TGuiMessage::CORE_CONTACT_CONNECT_RESULT, 42);
    EXPECT_EQ(Boxes().size(), 1);
    CloseBoxes();
    Message(TGuiMessage::CORE_JOIN_RESULT, 42);
    Message(TGuiMessage::CORE_JOIN_RESULT, 42);
    EXPECT_EQ(Boxes().size(), 2);
}

TEST_F(VantrelMessages, PanelModeAndConnectSteps)
{
    m_probe->Started() = true;
    TestSupport::TraceClear();
    Message(TGuiMessage::CORE_PANEL_MODE, 5);
    EXPECT_EQ(TestSupport::TraceCount("Vantrel::initPanelMode"), 1);
    EXPECT_EQ(Page(), 5);
    const QList<QPair<qint64, QString>> steps = {
        {1, "Connexion en cours..."}, {2, "Demande d'autorisation..."}, {3, "CHARGEMENT"}};
    for (const auto& [value, text] : steps) {
        // The label is compared after each step, so the texts have to replace one another.
        Message(TGuiMessage::CORE_CONNECT_STEP, value);
        EXPECT_EQ(C_TVantrelProbe(*m_window).Ui().labelLoading->text(), text);
    }
}

TEST_F(VantrelMessages, CodesOutsideTheTableReachNoAction)
{
    // Two codes lie below the table and two above it, to catch a missing check at either end.
    for (int code : {-5, -1, 96, 300}) {
        TestSupport::TraceClear();
        const int page = Page();
        // The action stage is called directly first, then the code goes in as a message with a
        // value and two fields, so that a wrongly accepted code would have something to work on.
        m_window->ManageCoreActions(code, 0);
        Message(code, 1, Join({"1", "2"}));
        EXPECT_TRUE(TestSupport::Trace().isEmpty()) << code;
        EXPECT_EQ(Page(), page);
    }
}
