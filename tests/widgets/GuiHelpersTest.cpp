/*
 * Covers the helpers between the core's colours, fonts and bitmaps and their Qt counterparts, the
 * placing and keeping of window bounds, the grip window and the main form services. Conversions
 * are checked in both directions, and drawing is checked by reading pixels back from images.
 * Bounds travel through a record: restoring reads it or fills a fresh one, and a window tied to a
 * key writes its record when it hides or is destroyed. Screen positions are taken relative to the
 * available area of the primary screen, and moves of real windows are waited for because the
 * window system may apply them late.
 */
#include "core/widgets/GuiHelpers.h"
#include "core/widgets/GripWindow.h"
#include "core/widgets/WidgetServices.h"
#include "tests/support/NumericExpect.h"
#include "tests/support/gui/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace kivo;

TEST(GuiHelpers, ColoursAndFontsCrossBetweenCoreAndQt)
{
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    // Core colours hold red in the lowest byte: 0x00332211 is red 0x11, green 0x22 and blue 0x33,
    // the reverse of the usual RGB notation.
    EXPECT_EQ(ToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(FromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);

    TFontRec rec;
    rec.Name = "DejaVu Sans";
    rec.PointSize = 11;
    rec.Bold = true;
    rec.Underline = true;
    const QFont font = ToQFont(rec);
    TFontRec back = FromQFont(font, QColor(0, 0, 255));
    EXPECT_EQ(back.Name, rec.Name);
    EXPECT_EQ(back.PointSize, 11);
    EXPECT_TRUE(back.Bold && back.Underline && !back.Italic);
    EXPECT_EQ(back.Color, clBlue);

    QFont other = font;
    // A missing font counts as equal, so a caller without a font to compare sees no difference.
    EXPECT_TRUE(SameFont(&font, nullptr));
    EXPECT_TRUE(SameFont(nullptr, nullptr));
    EXPECT_TRUE(SameFont(&font, &other));
    other.setItalic(true);
    EXPECT_FALSE(SameFont(&font, &other));
    // Copies from the first font to the second; a null source leaves the target as it is.
    AssignFont(&font, &other);
    EXPECT_TRUE(SameFont(&font, &other));
    AssignFont(nullptr, &other); // nothing to copy

    EXPECT_EQ(GetTextWidth("", font), 0);
    EXPECT_GT(GetTextWidth("Wide text", font), GetTextWidth("Wide", font));
    EXPECT_EQ(GetTextExtent("x", font).height(), QFontMetrics(font).height());
    // The limit ends inside "three", so the line must break before that word. The result is the
    // index just behind the space at 7, which is where the next line starts.
    EXPECT_EQ(FindLineBreak("one two three", QChar(' '), GetTextWidth("one two thr", font), font), 8);
}

TEST(GuiHelpers, BitmapsRotateAndKeepTheirResolution)
{
    QImage image(2, 1, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(1, 0, Qt::blue);
    struct Case {
        int mode;
        QSize size;
        QPoint red;
    };
    // Red starts as the left pixel. Mode 1 brings it to the bottom (a quarter turn
    // counter-clockwise), mode 2 to the top (clockwise) and mode 3 to the right (a half turn);
    // mode 0 changes nothing.
    const Case cases[] = {{0, {2, 1}, {0, 0}}, {1, {1, 2}, {0, 1}}, {2, {1, 2}, {0, 0}}, {3, {2, 1}, {1, 0}}};
    for (const Case& c : cases) {
        QImage turned = image;
        RotateBitmap(turned, c.mode);
        EXPECT_EQ(turned.size(), c.size) << c.mode;
        EXPECT_EQ(GetPixelSafe(c.red.x(), c.red.y(), turned), clRed) << c.mode;
    }
    // Reading outside the image, or from a null image, gives white instead of failing, so callers
    // need no range check of their own.
    EXPECT_EQ(GetPixelSafe(5, 0, image), clWhite);
    EXPECT_EQ(GetPixelSafe(0, 0, QImage()), clWhite);

    TZEPBitmap page(10, 10);
    EXPECT_EQ(page.DPI(), 96);
    page.SetDPI(300);
    // The resolution has to survive the copy into the array, since pages are handed around this
    // way.
    TZepBmpArray pages {page};
    EXPECT_EQ(pages[0].DPI(), 300);

    CopyBitmapToClipboard(nullptr);
    CopyBitmapToClipboard(&image);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), image.size());
}

TEST(GuiHelpers, SpectrumStripIsCachedPerWidthAndRange)
{
    TSpectrumBitmapCache cache;
    // True means that nothing needs painting. A range with an undefined end answers true as well,
    // so no strip is painted for it.
    EXPECT_TRUE(CheckSpectrumBitmapCache(cache, 100, test::NaN, 700, 4));
    // A failed check also notes the wanted size and range in the cache; the paint call below gets
    // them from there, so the check has to come first.
    EXPECT_FALSE(CheckSpectrumBitmapCache(cache, 100, 400, 700, 4));
    PaintSpectrumBitmap(cache, false, 0);
    EXPECT_TRUE(CheckSpectrumBitmapCache(cache, 100, 400, 700, 4));
    EXPECT_EQ(cache.Bitmap.size(), QSize(100, 4));
    EXPECT_EQ(GetPixelSafe(0, 3, cache.Bitmap), WavelengthToColor(400, 0));
    // 100 columns span 300 nm, so each stands for 3 nm and column 50 lies at 400 + 150 = 550.
    EXPECT_EQ(GetPixelSafe(50, 0, cache.Bitmap), WavelengthToColor(550, 0));
    EXPECT_FALSE(CheckSpectrumBitmapCache(cache, 120, 400, 700, 4));
    EXPECT_FALSE(CheckSpectrumBitmapCache(cache, 120, 400, 800, 4));
}

TEST(GuiHelpers, AlignedTextAndReadingOrder)
{
    QImage canvas(200, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.setPen(Qt::black);
    const int w = QFontMetrics(p.font()).horizontalAdvance("Hi");
    // Draws "Hi" on a cleared canvas and returns the first and last column that is not white. If
    // nothing were drawn the pair would be (200, -1), which fails the checks below.
    auto inked = [&](int alignment) {
        canvas.fill(Qt::white);
        DrawAlignedText(p, alignment, 20, true, "Hi", 5, 180);
        int first = canvas.width(), last = -1;
        for (int x = 0; x < canvas.width(); ++x)
            for (int y = 0; y < canvas.height(); ++y)
                if (canvas.pixelColor(x, y) != Qt::white) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return std::make_pair(first, last);
    };
    // The 4 pixels allow for the blank margin a font may leave beside a glyph.
    EXPECT_LT(inked(0).first, 20 + 4);
    // Right-aligned text stays 6 pixels off the right edge: with 180 its last ink must fall in
    // columns 171 to 174.
    EXPECT_GT(inked(1).second, 180 - 6 - 4);
    EXPECT_LE(inked(1).second, 180 - 6);
    const auto centre = inked(2);
    // The middle of the range 20 to 180 is 100; the tolerance grows with the text width because
    // glyph margins may differ on the two sides.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 100, w / 2.0 + 2);

    QWidget parent;
    QWidget a(&parent), b(&parent), c(&parent);
    a.move(50, 10);
    b.move(10, 10);
    c.move(0, 30);
    std::vector<QWidget*> controls {&a, &b, &c};
    std::sort(controls.begin(), controls.end(), ControlTopLeftLess);
    // Ordered by row first and by column within a row: b and a share y = 10, and c follows at y =
    // 30.
    EXPECT_EQ(controls, (std::vector<QWidget*> {&b, &a, &c}));
    std::sort(controls.begin(), controls.end(), ControlSumLess);
    // Ordered by x + y: b has 20, c has 30 and a has 60.
    EXPECT_EQ(controls, (std::vector<QWidget*> {&b, &c, &a}));
    std::sort(controls.begin(), controls.end(), ControlLeftLess);
    EXPECT_EQ(controls, (std::vector<QWidget*> {&c, &b, &a}));
}

TEST(GuiHelpers, FormBoundsAreStoredOnceAndRestoredAfter)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(area.left() + 40, area.top() + 50, 300, 200);
    TFormBounds bounds;
    RestoreFormBounds(&form, bounds); // a fresh record takes the first placement, inside the screen
    EXPECT_TRUE(area.contains(form.geometry())) << form.geometry().x() << "," << form.geometry().y();
    EXPECT_EQ(form.size(), QSize(300, 200));
    // The restore wrote the placement into the fresh record, so a later restore would find it
    // there.
    EXPECT_EQ(bounds, (TFormBounds {form.x(), form.y(), 300, 200}));
    bounds = TFormBounds {area.left() + 10, area.top() + 20, 250, 150};
    RestoreFormBounds(&form, bounds);
    KIVO_WAIT_EQ(form.geometry(), QRect(area.left() + 10, area.top() + 20, 250, 150));

    QWidget child(&form);
    child.setGeometry(5, 6, 20, 10);
    // The flag adds the window's position to the child's: 10 + 5 and 20 + 6, with the available
    // area starting at 0, 0. Without it the bounds stay relative to the parent.
    StoreFormBounds(&child, bounds, true);
    EXPECT_EQ(bounds, (TFormBounds {15, 26, 20, 10})); // with the position of the window it sits on
    StoreFormBounds(&child, bounds, false);
    EXPECT_EQ(bounds, (TFormBounds {5, 6, 20, 10}));
    // Storing without a form clears the record, so old bounds do not linger.
    StoreFormBounds(nullptr, bounds, false);
    EXPECT_FALSE(bounds.IsStored());

    // The guarded pointer turns null when its widget is destroyed, which must have happened by the
    // time the call returns.
    QPointer<QWidget> released = new QWidget;
    ReleaseForm(released);
    EXPECT_FALSE(released);
}

// A window keeps its bounds under a key: stored when it hides after a show or goes while shown, never before it was
// shown; restoring alone stores nothing; bounds off every screen give way to a first placement on the screen.
TEST(GuiHelpers, RestoreBoundsStoresOnlyWhatAShownWindowHad)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect moved(area.left() + 30, area.top() + 40, 260, 170);
    const QRect inside(area.left() + 5, area.top() + 5, 200, 100);
    const QRect offScreen(area.right() + 500, area.top(), 200, 100);
    enum class TEnd { Hide, Free };
    const struct {
        const char* what;
        QRect stored; // null: a fresh record
        bool show;
        TEnd end;
        QRect record; // what the record holds at the end; null: nothing stored
    } cases[] = {
        {"shown then hidden stores", QRect(), true, TEnd::Hide, moved},
        {"freed while shown stores", QRect(), true, TEnd::Free, moved},
        {"never shown stores nothing", QRect(), false, TEnd::Free, QRect()},
        {"never shown keeps the record", inside, false, TEnd::Hide, inside},
        {"restored, shown and moved", inside, true, TEnd::Hide, moved},
        {"off every screen: placed anew", offScreen, true, TEnd::Free, moved},
    };
    const auto toBounds = [](const QRect& r) {
        return r.isNull() ? TFormBounds() : TFormBounds {r.left(), r.top(), r.width(), r.height()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own key, so a record left by one case cannot decide the outcome of
        // another.
        const QString key = QStringLiteral("GuiHelpersTest/") + QLatin1String(c.what);
        KeptBounds(key) = toBounds(c.stored);
        auto window = std::make_unique<QWidget>();
        window->resize(150, 80);
        RestoreBounds(window.get(), key);
        EXPECT_TRUE(area.contains(window->geometry()));
        // Only bounds on the screen bring their size back. The off-screen record also holds 200 by
        // 100, but it is dropped whole and the window keeps its own 150 by 80.
        KIVO_WAIT_EQ(window->geometry().size(), c.stored == inside ? inside.size() : QSize(150, 80));
        EXPECT_EQ(KeptBounds(key), toBounds(c.stored)) << "restoring stores nothing";
        if (c.show)
            window->show();
        // Comes after the show, so a stored record must hold these bounds and not those the window
        // was restored to. For a window never shown the same move must leave no trace.
        window->setGeometry(moved);
        if (c.end == TEnd::Hide)
            window->hide();
        else
            window.reset();
        EXPECT_EQ(KeptBounds(key), toBounds(c.record));
        // The kept bounds outlive the window, so the entry is reset for whatever runs later.
        KeptBounds(key) = TFormBounds();
    }
}

TEST(GripForm, GripInTheCornerResizesTheWindow)
{
    TZEPGripWindow form;
    form.resize(300, 200);
    form.show();
    const QRect grip = form.GripRect();
    // QRect counts its right and bottom edges as inside, so a 300 by 200 window ends at (299,
    // 199).
    EXPECT_EQ(grip.bottomRight(), QPoint(299, 199));
    EXPECT_GT(grip.width(), 0);
    EXPECT_EQ(form.HitTest(QPoint(298, 198)), HTBOTTOMRIGHT);
    EXPECT_EQ(form.HitTest(QPoint(10, 10)), HTCLIENT);

    // Dragging the grip by (40, 30) grows the window by as much.
    const QPointF at(298, 198);
    QMouseEvent press(
        QEvent::MouseButtonPress, at, form.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &press);
    const QPointF to = at + QPointF(40, 30);
    // For a move, Qt expects no button as the cause and the held left button in the button state;
    // the resize goes on only as part of such a drag.
    QMouseEvent move(
        QEvent::MouseMove, to, form.mapToGlobal(at) + QPointF(40, 30), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, form.mapToGlobal(at) + QPointF(40, 30), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &release);
    // 300 + 40 and 200 + 30, and the grip follows to the new corner.
    EXPECT_EQ(form.size(), QSize(340, 230));
    EXPECT_EQ(form.GripRect().bottomRight(), QPoint(339, 229));
}

TEST(WidgetServices, ForegroundAndMainForm)
{
    EXPECT_FALSE(ForceForegroundWindow(nullptr));
    QWidget window;
    window.show();
    EXPECT_TRUE(ForceForegroundWindow(&window));
    SetMainForm(&window);
    EXPECT_EQ(MainForm(), &window);
    window.setGeometry(100, 100, 400, 300);
    const QPoint p = CentredOnMainForm(QSize(100, 50));
    // Centred on the frame, title bar and borders included, and not on the client area set above.
    EXPECT_EQ(p,
        QPoint(window.frameGeometry().left() + (window.frameGeometry().width() - 100) / 2,
            window.frameGeometry().top() + (window.frameGeometry().height() - 50) / 2));
    // The main form is shared by the whole program and this window ends with the test, so it is
    // taken out first.
    SetMainForm(nullptr);
}

// Stored bounds that fall off every screen are dropped; a window partly off, or larger than the screen, comes back
// inside it; a first placement grows a window to its content.
TEST(GuiHelpers, RestoredBoundsStayOnAScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QRect stored;
        QRect expected; // empty: placed anew (inside the screen)
    } cases[] = {
        {"inside", QRect(area.topLeft() + QPoint(5, 5), QSize(200, 100)),
            QRect(area.topLeft() + QPoint(5, 5), QSize(200, 100))},
        {"right of every screen", QRect(area.right() + 500, area.top(), 200, 100), QRect()},
        {"above every screen", QRect(area.left(), area.top() - 5000, 200, 100), QRect()},
        {"hanging over the bottom", QRect(area.left() + 10, area.bottom() - 40, 200, 300),
            QRect(area.left() + 10, area.bottom() + 1 - 300, 200, 300)},
        {"larger than the screen", QRect(area.topLeft(), area.size() + QSize(300, 300)), area},
    };
    // In the case that hangs over the bottom, bottom() is the last row inside the area. With 600
    // rows it is 599: a window stored at top 559 with height 300 is moved up to 599 + 1 - 300 =
    // 300 and keeps its size.
    for (const auto& c : cases) {
        QWidget form;
        form.resize(150, 80);
        TFormBounds bounds {c.stored.left(), c.stored.top(), c.stored.width(), c.stored.height()};
        RestoreFormBounds(&form, bounds);
        EXPECT_TRUE(area.contains(form.geometry())) << c.what;
        if (!c.expected.isEmpty())
            KIVO_WAIT_EQ(form.geometry(), c.expected) << c.what;
        else
            EXPECT_EQ(form.size(), QSize(150, 80)) << c.what;
    }

    // A fresh window whose content asks for more than it has grows to it.
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* wide = new QLabel(QString(60, QLatin1Char('W')), &form);
    layout->addWidget(wide);
    form.resize(50, 20);
    TFormBounds fresh;
    RestoreFormBounds(&form, fresh);
    // The content may ask for more than the screen has, so the expected width is capped at the
    // screen's width less 8.
    EXPECT_GE(form.width(), std::min(wide->sizeHint().width(), area.width() - 8));
    EXPECT_TRUE(area.contains(form.geometry()));
}
