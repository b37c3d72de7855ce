// The small shared widgets: the iconed line edit and combo box, the clickable and section
// labels, the background frame's progress shade, the four event filters and the chat colours.
#include "c_tbackgroundframe.h"
#include "c_tclickablelabel.h"
#include "c_ticonedwidget.h"
#include "c_tmain.h"
#include "c_tsectionlabel.h"
#include "chatthemecolors.h"
#include "t_keypressfilter.h"
#include "t_nowheelmousehandler.h"
#include "t_resizehandler.h"
#include "t_transparentmousehandler.h"
#include "testsupport.h"
#include "ttestthemes.h"
#include "tcontrollerreset.h"
#include "c_tpathmanager.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {
// Records the keys, mouse moves and presses that reach it.
class C_TInputRecordingWidget : public QWidget
{
public:
    explicit C_TInputRecordingWidget(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    QList<int> m_keys;
    int m_moves = 0;
    int m_presses = 0;
    int m_resizes = 0;
    bool m_acceptMoves = true;

protected:
    // The base handler is not called. It would ignore the key and so hand it to the parent,
    // whereas here the key stops at this widget and its code is kept in order of arrival.
    void keyPressEvent(QKeyEvent* event) override { m_keys << event->key(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        ++m_moves;
        if (!m_acceptMoves) event->ignore();  // else it stays accepted, as Qt delivers it
    }
    // The press stays accepted, since the base handler that would ignore it is not called. A press
    // sent to a child of this class therefore never climbs to the parent.
    void mousePressEvent(QMouseEvent*) override { ++m_presses; }
    // Counted so that a case can compare the resizes that got past an event filter with the
    // signals the filter sent.
    void resizeEvent(QResizeEvent*) override { ++m_resizes; }
};

// Building the QColor from a QRgb value drops the alpha and yields an opaque colour. Comparisons
// with opaque colours such as QColor(Qt::red) thus depend on red, green and blue alone, whatever
// format the grabbed image has.
QColor SharedPixel(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
}  // namespace

TEST(IconedWidget, TheIconSitsInASquareAtTheLeftOverTheInnerWidget)
{
    C_TIconedWidget<QLineEdit> edit;
    edit.resize(200, 30);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // after show().
    edit.show();
    EXPECT_EQ(edit.GetIconLabel()->geometry(), QRect(0, 0, 30, 30));
    EXPECT_EQ(edit.GetWidget()->geometry(), QRect(0, 0, 200, 30));
    // The label is a child of the inner widget and not its sibling, so it is drawn on top of it,
    // and its position (0, 0) is counted in the inner widget's coordinates.
    EXPECT_EQ(edit.GetIconLabel()->parentWidget(), edit.GetWidget());
    EXPECT_EQ(edit.GetWidget()->parentWidget(), &edit);
    EXPECT_TRUE(edit.GetIconLabel()->property("IconedWidget").toBool());
    EXPECT_EQ(edit.GetIconLabel()->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(edit.GetIconLabel()->hasScaledContents());
    EXPECT_EQ(edit.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(edit.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(edit.GetWidget()->sizePolicy().horizontalPolicy(), QSizePolicy::MinimumExpanding);
    EXPECT_EQ(edit.GetIconLabel()->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);

    // Its hints leave a square for the icon beside the inner widget's own.
    const QSize inner = edit.GetWidget()->sizeHint();
    // The icon's square has the side of the inner height, which is why the height is added to the
    // width. An inner hint of 120 x 22 would give 142 x 22.
    EXPECT_EQ(edit.sizeHint(), QSize(inner.width() + inner.height(), inner.height()));
    const QSize innerMin = edit.GetWidget()->minimumSizeHint();
    EXPECT_EQ(edit.minimumSizeHint(), QSize(innerMin.width() + innerMin.height(), innerMin.height()));

    // A later resize follows.
    edit.resize(120, 44);
    // The height sets the side of the square: 44 high gives 44 x 44, while the new width of 120
    // goes to the inner widget alone. The widget is already visible, so the resize takes effect at
    // once.
    EXPECT_EQ(edit.GetIconLabel()->geometry(), QRect(0, 0, 44, 44));
    EXPECT_EQ(edit.GetWidget()->geometry(), QRect(0, 0, 120, 44));

    // The same geometry rules with a second widget type as the template argument.
    C_TIconedWidget<QComboBox> combo;
    combo.resize(150, 24);
    combo.show();
    EXPECT_EQ(combo.GetIconLabel()->geometry(), QRect(0, 0, 24, 24));
    EXPECT_EQ(combo.GetWidget()->geometry(), QRect(0, 0, 150, 24));
}

TEST(IconedWidget, MouseEventsOnTheFrameGoToTheParent)
{
    C_TInputRecordingWidget parent;
    // Owned by the parent, which deletes it at the end of the case.
    auto* edit = new C_TIconedWidget<QLineEdit>(&parent);
    parent.show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event goes to the outer widget itself, past the inner one that would lie under a real
    // cursor. QApplication passes a mouse event on to the parent when the receiver ignores it, so
    // the parent's count proves that the frame did not accept the press.
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(parent.m_presses, 1);
    // A move has no causing button, hence NoButton, but the left button counts as held. Without a
    // held button Qt would not deliver the move, because neither widget has mouse tracking
    // switched on.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &move);
    EXPECT_EQ(parent.m_moves, 1);
}

TEST(ClickableLabel, AnyButtonPressReportsAClick)
{
    C_TClickableLabel label;
    label.resize(50, 20);
    label.show();
    // The spy is called directly when the signal is sent, so its count can be read without running
    // an event loop.
    QSignalSpy clicks(&label, &C_TClickableLabel::clicked);
    QTest::mousePress(&label, Qt::LeftButton);
    QTest::mousePress(&label, Qt::RightButton);
    QTest::mousePress(&label, Qt::MiddleButton);
    EXPECT_EQ(clicks.count(), 3);
    QTest::mouseRelease(&label, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 3) << "a release is no click";
}

TEST(SectionLabel, TheIconIsPaintedAtTheLeftVerticallyCentred)
{
    C_TSectionLabel label;
    label.resize(100, 40);
    // A known background makes sure that the pixels around the icon differ from its red.
    label.setStyleSheet(QStringLiteral("background: white"));
    QPixmap icon(16, 16);
    icon.fill(Qt::red);
    label.SetIcon(icon);
    EXPECT_EQ(label.GetIcon().size(), QSize(16, 16));
    // The image is in device pixels. The coordinates below match the widget's own as long as the
    // device pixel ratio is 1.
    const QImage image = label.grab().toImage();
    const QColor red(Qt::red);
    // x 5, y 40 / 2 - 16 / 2 = 12, its own size.
    EXPECT_EQ(SharedPixel(image, 5, 12), red);
    // The opposite corner, still inside: 5 + 16 - 1 = 20 and 12 + 16 - 1 = 27.
    EXPECT_EQ(SharedPixel(image, 20, 27), red);
    // From here on, one pixel beyond each edge in turn: left, right, top and bottom. Together with
    // the two corners they pin both the position and the unscaled size.
    EXPECT_NE(SharedPixel(image, 4, 12), red);
    EXPECT_NE(SharedPixel(image, 21, 12), red);
    EXPECT_NE(SharedPixel(image, 5, 11), red);
    EXPECT_NE(SharedPixel(image, 5, 28), red);

    C_TSectionLabel plain;  // no icon: a label and nothing more
    plain.resize(100, 40);
    plain.setStyleSheet(QStringLiteral("background: white"));
    // This point lies inside the area an icon of 16 x 16 would cover, so white here means that
    // none was painted.
    EXPECT_EQ(SharedPixel(plain.grab().toImage(), 10, 20), QColor(Qt::white));
}

// The background frame reads its picture through the custom resources' name table.
class BackgroundFrame : public ::testing::Test
{
protected:
    // The name is taken in the initialiser, before the body runs and before a case can switch
    // themes, so the destructor can put it back.
    BackgroundFrame() : m_theme(C_TPathManager::GetCurrentThemeName()) { TestSupport::MarkHome(); }
    // The theme the case chose ends with its controller.
    ~BackgroundFrame() override
    {
        C_TPathManager::SetCurrentThemeName(m_theme);
        TestSupport::EndController();
    }
    // The checks stand here and not in the constructor because ASSERT macros return from a void
    // function. When one fails in SetUp(), GoogleTest skips the body of the case.
    void SetUp() override
    {
        C_TMain* main = C_TMain::Create();
        ASSERT_NE(main, nullptr);
        main->Init();
        ASSERT_NE(main->GetCustoManager(), nullptr);
    }

    // A picture under a theme name, in a sub-folder of the current test theme.
    void AddPicture(const QString& name, const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(image.save(&buffer, "PNG"));
        // The map keeps the pictures added earlier in the case, and the whole set is written again
        // at each call. A name used twice replaces its bytes, which is how a case changes a
        // picture under an unchanged name.
        m_files.insert(QStringLiteral("Frames/") + name, bytes);
        ASSERT_FALSE(TestSupport::WriteTestTheme(QStringLiteral("Frames"), m_files).isEmpty());
        // The theme is chosen after its files have been written, so the switch finds the new
        // picture in place.
        ASSERT_TRUE(TestSupport::UseInstalledTheme(QStringLiteral("Frames")));
    }
    // A picture of one colour.
    void AddPicture(const QString& name, const QSize& size, const QColor& colour)
    {
        QImage image(size, QImage::Format_RGB32);
        // A QImage built from a size holds undefined pixels until it is filled.
        image.fill(colour);
        AddPicture(name, image);
    }

    // File path within the theme to PNG bytes. GoogleTest builds a new fixture for each case, so
    // the map starts empty.
    QMap<QString, QByteArray> m_files;
    const QString m_theme;
};

TEST_F(BackgroundFrame, ThePercentageShadesWhatIsNotDoneYet)
{
    AddPicture(QStringLiteral("white.png"), QSize(200, 10), Qt::white);
    struct S_TCase
    {
        int percent;
        int lastWhite;  // -1: none
        int firstGrey;  // 200: none
    };
    // The shade starts at column 200 * percent / 100: 40 gives 80, so 79 is the last white column,
    // and 1 gives 2. At 0 the whole width is grey. 100 leaves nothing to shade, and values outside
    // the range, here 150 and -1, paint the plain picture as well.
    const S_TCase cases[] = {
        {40, 79, 80}, {0, -1, 0}, {1, 1, 2}, {99, 197, 198}, {100, 199, 200}, {150, 199, 200}, {-1, 199, 200},
    };
    const QColor white(255, 255, 255);
    const QColor grey(160, 160, 160);  // white multiplied by (160, 160, 160)
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.percent);
        C_TBackgroundFrame frame;
        frame.setProperty("background_res", QStringLiteral("white.png"));
        // The frame has the size of the picture, so no scaling or cropping moves the columns under
        // test.
        frame.resize(200, 10);
        frame.SetPercent(c.percent);
        // The number is kept as it was given, not clamped: 150 and -1 come back unchanged although
        // they shade nothing.
        EXPECT_EQ(frame.GetPercent(), c.percent);
        const QImage image = frame.grab().toImage();
        // At 0 percent there is no white column, and -1 would lie outside the image.
        if (c.lastWhite >= 0) {
            EXPECT_EQ(SharedPixel(image, c.lastWhite, 5), white);
            EXPECT_EQ(SharedPixel(image, 0, 0), white);
        }
        // The image ends at column 199, so 200 stands for no grey and must not be read.
        if (c.firstGrey < 200) {
            EXPECT_EQ(SharedPixel(image, c.firstGrey, 5), grey);
            // The bottom right corner shows that the shade reaches the last column and the full
            // height, as the top left corner does for the white part.
            EXPECT_EQ(SharedPixel(image, 199, 9), grey);
        }
    }
}

TEST_F(BackgroundFrame, ThePictureCoversTheFrameCentred)
{
    // 20 x 10, left half red, right half blue, on a 40 x 40 frame: scaled to 80 x 40 and drawn
    // at (-20, 0), so the frame's middle column is where the halves meet.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Columns 10 to 19 turn blue, so the halves meet between columns 9 and 10.
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    AddPicture(QStringLiteral("halves.png"), image);
    C_TBackgroundFrame frame;
    frame.setProperty("background_res", QStringLiteral("halves.png"));
    frame.resize(40, 40);
    const QImage shot = frame.grab().toImage();
    // Covering takes the larger of the factors 40 / 20 = 2 and 40 / 10 = 4, and the surplus width
    // is cut off on both sides. Source column 10 lands at 10 * 4 - 20 = 20, so 19 is the last red
    // column and 20 the first blue one. The exact colours also require that scaling does not blend
    // the two at the seam.
    EXPECT_EQ(SharedPixel(shot, 0, 20), QColor(Qt::red));
    EXPECT_EQ(SharedPixel(shot, 19, 39), QColor(Qt::red));
    EXPECT_EQ(SharedPixel(shot, 20, 0), QColor(0, 0, 255));
    EXPECT_EQ(SharedPixel(shot, 39, 20), QColor(0, 0, 255));
}

TEST_F(BackgroundFrame, WithoutAPictureNameItPaintsNothingAndTriesAgainAtEachPaint)
{
    C_TBackgroundFrame frame;
    frame.resize(50, 10);
    // grab() paints at once, even though the frame is never shown. The image is dropped because
    // the paint itself is what counts: it must cope with a missing name.
    frame.grab();
    EXPECT_TRUE(frame.GetBackground().isNull());
    // The form names the picture after construction: the next paint loads it.
    AddPicture(QStringLiteral("green.png"), QSize(50, 10), QColor(0, 200, 0));
    frame.setProperty("background_res", QStringLiteral("green.png"));
    const QImage image = frame.grab().toImage();
    EXPECT_FALSE(frame.GetBackground().isNull());
    EXPECT_EQ(SharedPixel(image, 25, 5), QColor(0, 200, 0));
    // The theme reload loads it again.
    AddPicture(QStringLiteral("green.png"), QSize(50, 10), QColor(0, 0, 200));
    // The property still holds the same name, but the file behind it has turned from green to
    // blue. The call has to read the picture anew for the last check to hold.
    frame.LoadBackground();
    EXPECT_EQ(SharedPixel(frame.grab().toImage(), 25, 5), QColor(0, 0, 200));
}

TEST(EventFilters, KeyPressFilter)
{
    struct S_TCase
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int enters;
        int deletes;
        // False where the filter consumes the key, so that the widget's own handler does not see
        // it.
        bool reachesWidget;
    };
    // Return and Enter count when they come plain or with the keypad modifier. Shift or Control
    // makes them ordinary keys for the widget, even when the keypad modifier is set too.
    const S_TCase cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, 0, false},
        {"Return with the keypad modifier", Qt::Key_Return, Qt::KeypadModifier, 1, 0, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1, 0, false},
        {"Enter", Qt::Key_Enter, Qt::NoModifier, 1, 0, false},
        {"Shift+Return passes", Qt::Key_Return, Qt::ShiftModifier, 0, 0, true},
        {"Ctrl+Enter passes", Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, 0, 0, true},
        {"Delete is told and still reaches the widget", Qt::Key_Delete, Qt::NoModifier, 0, 1, true},
        {"a letter passes", Qt::Key_A, Qt::NoModifier, 0, 0, true},
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new widget, filter and pair of spies for each row, so the counts start at zero.
        C_TInputRecordingWidget widget;
        T_KeyPressFilter filter;
        widget.installEventFilter(&filter);
        QSignalSpy enters(&filter, &T_KeyPressFilter::enterPressed);
        QSignalSpy deletes(&filter, &T_KeyPressFilter::deletePressed);
        widget.show();
        // A click is a press followed by a release. The expected count of 1 therefore also means
        // that the release sends no second signal.
        QTest::keyClick(&widget, Qt::Key(c.key), c.modifiers);
        EXPECT_EQ(enters.count(), c.enters);
        EXPECT_EQ(deletes.count(), c.deletes);
        // Looks for the key instead of comparing the list, because QTest also sends a press for
        // the modifier key itself: Shift+Return records Key_Shift as well.
        EXPECT_EQ(widget.m_keys.contains(c.key), c.reachesWidget);
    }
}

TEST(EventFilters, ResizeHandlerReportsTheNewSizeAndLetsTheResizeThrough)
{
    C_TInputRecordingWidget widget;
    T_ResizeHandler handler;
    widget.installEventFilter(&handler);
    QSignalSpy resizes(&handler, &T_ResizeHandler::OnResize);
    widget.show();
    widget.resize(321, 123);
    // The number of resizes is left open, since showing the widget can deliver one of its own. The
    // check is fatal because last() needs a list that is not empty.
    ASSERT_GE(resizes.count(), 1);
    EXPECT_EQ(resizes.last().at(0).toInt(), 321);
    EXPECT_EQ(resizes.last().at(1).toInt(), 123);
    // One signal per event, and no event swallowed: the spy and the filter were in place before
    // show(), so both counts start from the same point.
    EXPECT_EQ(widget.m_resizes, resizes.count());
}

TEST(EventFilters, TransparentMouseHandlerPassesMovesOnToTheParent)
{
    // The unfiltered round is the control. It shows that the parent sees the move because of the
    // filter and not through Qt's usual delivery.
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "plain");
        C_TInputRecordingWidget parent;
        auto* child = new C_TInputRecordingWidget(&parent);
        T_TransparentMouseHandler handler;
        QSignalSpy clicks(&handler, &T_TransparentMouseHandler::clicked);
        if (filtered) child->installEventFilter(&handler);
        parent.show();
        // A drag: Qt drops button-less moves of widgets that do not track the mouse.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child, &move);
        EXPECT_EQ(child->m_moves, 1) << "never consumed";
        // A child that keeps the move keeps it from its parent, unless the filter marked it.
        EXPECT_EQ(parent.m_moves, filtered ? 1 : 0);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(child, &press);
        EXPECT_EQ(child->m_presses, 1);
        // In the filtered round this shows that a press alone, without its release, is not
        // reported as a click.
        EXPECT_EQ(clicks.count(), 0);
    }
}

TEST(EventFilters, NoWheelMouseHandlerKeepsTheWheelFromTheWidget)
{
    for (const bool filtered : {false, true}) {
        SCOPED_TRACE(filtered ? "filtered" : "plain");
        QSlider slider(Qt::Horizontal);
        slider.setRange(0, 100);
        // The middle of the range leaves room both for the wheel and for the key step that
        // follows.
        slider.setValue(50);
        T_NoWheelMouseHandler handler;
        if (filtered) slider.installEventFilter(&handler);
        slider.show();
        // An angle delta of 120 is one notch of a common wheel, turned away from the user. The
        // empty point before it is the pixel delta, which such a wheel does not supply.
        QWheelEvent wheel(QPointF(5, 5), slider.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheel);
        if (filtered) {
            EXPECT_EQ(slider.value(), 50);
            EXPECT_FALSE(wheel.isAccepted()) << "left for the parents";
        } else {
            // The size of the step depends on the system's scroll lines setting, so the check asks
            // only for a change.
            EXPECT_NE(slider.value(), 50);
        }
        // Keys still reach it: one step to the right.
        const int before = slider.value();
        // At the maximum the key could not move the slider, and the last check would fail for the
        // wrong reason.
        ASSERT_LT(before, slider.maximum());
        slider.setFocus();
        QTest::keyClick(&slider, Qt::Key_Right);
        EXPECT_EQ(slider.value(), before + slider.singleStep());
    }
}

// The chat colours are the process's: a case leaves the defaults behind.
class ChatColours : public ::testing::Test
{
protected:
    ~ChatColours() override
    {
        // The loop relies on the enum values running without gaps from 0 to COLOR_COUNT - 1. As a
        // destructor it also runs after a failed ASSERT has left the body early.
        for (int i = 0; i < int(ChatThemeColors::COLOR_COUNT); ++i) {
            const auto which = ChatThemeColors::E_TColor(i);
            ChatThemeColors::Set(which, ChatThemeColors::Default(which));
        }
    }
};

TEST_F(ChatColours, DefaultsAndTheThemeStep)
{
    struct S_TCase
    {
        ChatThemeColors::E_TColor which;
        const char* placeholder;
        QColor colour;
    };
    const S_TCase defaults[] = {
        {ChatThemeColors::ME_FG, "@CHAT_COLOR_ME_FG@", QColor(2, 149, 244)},
        {ChatThemeColors::ME_BG, "@CHAT_COLOR_ME_BG@", QColor(255, 255, 255)},
        {ChatThemeColors::OTHER_FG, "@CHAT_COLOR_OTHER_FG@", QColor(242, 142, 2)},
        {ChatThemeColors::OTHER_BG, "@CHAT_COLOR_OTHER_BG@", QColor(255, 255, 255)},
        {ChatThemeColors::NOTIFICATION, "@CHAT_COLOR_NOTIFICATION@", QColor(255, 255, 255)},
        {ChatThemeColors::NOTIFICATION_BG, "@CHAT_COLOR_NOTIFICATION_BG@", QColor(37, 53, 74)},
        {ChatThemeColors::NOTIF_HIGHLIGHTED, "@CHAT_COLOR_NOTIF_HIGHLIGHTED@", QColor(179, 23, 23)},
        {ChatThemeColors::NOTIFIER_TXT, "@CHAT_COLOR_NOTIFIER_TXT@", QColor(255, 255, 255)},
    };
    // A colour added to the enum without a row here fails this check, so the table has to grow
    // along with it.
    ASSERT_EQ(int(std::size(defaults)), int(ChatThemeColors::COLOR_COUNT));
    for (const S_TCase& c : defaults) {
        SCOPED_TRACE(c.placeholder);
        EXPECT_EQ(ChatThemeColors::Placeholder(c.which), QLatin1String(c.placeholder));
        EXPECT_EQ(ChatThemeColors::Get(c.which), c.colour);
        EXPECT_EQ(ChatThemeColors::Get(c.which).alpha(), 255);
    }

    // The first argument is the placeholder text as it stands in the table, the second a colour in
    // a form QColor can read: hexadecimal here, a colour name below.
    EXPECT_TRUE(ChatThemeColors::SetNamed(QStringLiteral("@CHAT_COLOR_OTHER_FG@"), QStringLiteral("#102030")));
    EXPECT_EQ(ChatThemeColors::Get(ChatThemeColors::OTHER_FG), QColor(0x10, 0x20, 0x30));
    EXPECT_TRUE(ChatThemeColors::SetNamed(QStringLiteral("@CHAT_COLOR_ME_BG@"), QStringLiteral("black")));
    EXPECT_EQ(ChatThemeColors::Get(ChatThemeColors::ME_BG), QColor(Qt::black));
    // A name that is no colour leaves the colour it had; a placeholder of no chat colour
    // changes nothing.
    EXPECT_FALSE(ChatThemeColors::SetNamed(QStringLiteral("@CHAT_COLOR_ME_FG@"), QStringLiteral("not-a-colour")));
    EXPECT_EQ(ChatThemeColors::Get(ChatThemeColors::ME_FG), QColor(2, 149, 244));
    EXPECT_FALSE(ChatThemeColors::SetNamed(QStringLiteral("@CHAT_COLOR_NONE@"), QStringLiteral("#ffffff")));
    // The six colours not set above must still have their defaults, so a change to one does not
    // spill over into another.
    for (const S_TCase& c : defaults)
        if (c.which != ChatThemeColors::OTHER_FG && c.which != ChatThemeColors::ME_BG) {
            EXPECT_EQ(ChatThemeColors::Get(c.which), c.colour) << c.placeholder;
        }
    // Get() now returns the new colour while Default() still returns the built-in one. The
    // fixture's destructor needs this difference to restore the defaults.
    EXPECT_EQ(ChatThemeColors::Default(ChatThemeColors::OTHER_FG), QColor(242, 142, 2));
}
