// Renders the UI library's painted pieces into PNG files for a person to look at: the animated check
// box, radio button and switch through their checking movement, and the painting primitives (outlined
// and rounded rectangles, per-corner radii, arrows, tinted icons), each at device pixel ratio 1 and 2.
// Usage: uilibgallery [output folder]   (default: ./uilibgallery)
#include "uilib/icons/canimationcheckboxicon.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cuifont.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>

namespace {

const QColor kAccent(0x45, 0x8B, 0xCF);

// Only role 0 is answered here, with the fixed accent; any other role falls through to Cpalette,
// so the sheets show the library's own colours for the rest.
class GalleryPalette : public Cpalette
{
public:
    QColor color(int role) const override { return role == 0 ? kAccent : Cpalette::color(role); }
};

constexpr int kCell = 40;
const double kProgress[] = {0.0, 0.25, 0.5, 0.75, 1.0};

// The size is counted in cells of kCell logical units and multiplied by the ratio to get pixels: 5
// by 9 cells at ratio 2 give 400 by 720 pixels. Because the image carries the ratio, painters on
// it keep working in logical units and the drawing code is the same for both ratios.
QImage sheet(int columns, int rows, double ratio)
{
    QImage image(QSize(columns * kCell, rows * kCell) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xF4, 0xF4, 0xF4));
    return image;
}

// Row 0 checks (progress 0 to 1), row 1 unchecks, row 2 hovers, pressed and disabled at rest and checked.
QImage animatedIcons(double ratio)
{
    GalleryPalette palette;
    CAnimationIcon::CheckBoxIcon check;
    check.setName(QStringLiteral("CheckBoxIcon1"));
    CAnimationIcon::RadioIcon radio;
    radio.setName(QStringLiteral("RadioIcon1"));
    CAnimationIcon::ToggleIcon toggle;
    toggle.setName(QStringLiteral("ToggleIcon1"));
    const CIcon *icons[] = {&check, &radio, &toggle};
    for (const CIcon *icon : icons)
        palette.applyToggleIcons(const_cast<CIcon *>(icon));

    // Three icon kinds with three rows each make the nine rows.
    QImage image = sheet(5, 9, ratio);
    QPainter painter(&image);
    for (int kind = 0; kind < 3; ++kind) {
        for (int column = 0; column < 5; ++column) {
            CAnimationState on;
            on.checked = true;
            on.checkedProgress = kProgress[column];
            CAnimationState off;
            // Runs backwards with checked left unset, so column 1 is an uncheck in progress at
            // 0.75 and column 4 has arrived at 0.
            off.checkedProgress = 1.0 - kProgress[column];
            CAnimationState other;
            // By column: 0 unchecked and disabled, 1 hovered, 2 pressed, 3 checked at rest, 4
            // checked, hovered and disabled, since 4 % 3 is also 1.
            other.checked = column >= 3;
            other.checkedProgress = other.checked ? 1.0 : 0.0;
            other.hoveredProgress = column % 3 == 1 ? 1.0 : 0.0;
            other.pressedProgress = column % 3 == 2 ? 1.0 : 0.0;
            if (column == 0 || column == 4) {
                other.disabled = true;
                other.disabledProgress = 1.0;
            }
            const CAnimationState states[] = {on, off, other};
            for (int row = 0; row < 3; ++row) {
                // Each kind takes a block of three rows: kind 1, row 2, column 3 lands at x 120, y
                // 200.
                const QRect cell(column * kCell, (kind * 3 + row) * kCell, kCell, kCell);
                icons[kind]->paintAnimated(&painter, cell, Qt::AlignCenter, QSize(), QColor(), states[row]);
            }
        }
    }
    return image;
}

QImage primitives(double ratio)
{
    QImage image = sheet(6, 3, ratio);
    QPainter painter(&image);
    // Leaves 4 units free on each side, so a shape gets a 32 by 32 area and neighbours stay apart;
    // cell(1, 0) starts at (44, 4).
    auto cell = [](int column, int row) { return QRectF(column * kCell + 4, row * kCell + 4, kCell - 8, kCell - 8); };

    // The half-transparent outline over an opaque fill lets a viewer see where the two overlap.
    painter.setPen(QPen(QColor(0, 0, 255, 128), 2));
    painter.setBrush(QColor(255, 0, 0));
    drawRectOutlined(&painter, cell(0, 0), false);
    drawRectOutlined(&painter, cell(1, 0), true);
    drawRoundedRect(&painter, cell(2, 0), 8, false);
    drawRoundedRect(&painter, cell(3, 0), 8, true);
    drawRoundedRectRadii(&painter, cell(4, 0), CornerRadii(8, 0, 8, 0));
    painter.setPen(QPen(Qt::black, 1));
    drawRoundedRectRadii(&painter, cell(5, 0), CornerRadii(0));

    GalleryPalette palette;
    for (int type = 0; type < 4; ++type)
        drawArrow(&painter, cell(type, 1), Qt::black, palette.arrowGeometry(type));
    ArrowGeometry chevron;
    chevron.size = QSize(10, 6);
    chevron.lineWidth = 1.5;
    chevron.direction = ArrowGeometry::Up;
    drawArrow(&painter, cell(4, 1), kAccent, chevron);
    chevron.direction = ArrowGeometry::Left;
    // Width and height swap along with the direction, so the sideways chevron keeps the
    // proportions of the upward one.
    chevron.size = QSize(6, 10);
    drawArrow(&painter, cell(5, 1), kAccent, chevron);

    painter.setPen(QPen(Qt::black, 1));
    drawAlignedLine(&painter, cell(0, 2).topLeft(), cell(0, 2).bottomRight());
    drawAlignedLine(&painter, QPointF(cell(1, 2).left(), cell(1, 2).center().y()),
                    QPointF(cell(1, 2).right(), cell(1, 2).center().y()));
    QImage glyph(32, 32, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        // The inner scope ends this painter before tintImage works on the same image.
        QPainter g(&glyph);
        g.setRenderHint(QPainter::Antialiasing);
        g.setBrush(QColor(0, 0, 0, 200));
        g.setPen(Qt::NoPen);
        g.drawEllipse(QRectF(4, 4, 24, 24));
    }
    tintImage(glyph, kAccent);
    // The target is in logical units, so at ratio 2 the 32-pixel glyph is scaled up to 64 device
    // pixels.
    painter.drawImage(cell(2, 2), glyph);
    // The text area spans the last three cells, x 124 to 236 on a sheet 240 wide. The drawText
    // call below must use the same rectangle, or the fitted size no longer matches.
    const QFont fitted = fitFontToRect(CUiFont::font(40), cell(3, 2).adjusted(0, 0, kCell * 2, 0),
                                       QStringLiteral("Текст"), false, 0.5);
    painter.setFont(fitted);
    painter.setPen(Qt::black);
    painter.drawText(cell(3, 2).adjusted(0, 0, kCell * 2, 0), QStringLiteral("Текст"));
    return image;
}

bool save(const QImage &image, const QString &path)
{
    if (image.save(path, "PNG")) {
        std::printf("%s\n", qPrintable(path));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which picks its platform plugin from this
    // variable. A value already set by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("uilibgallery");
    // mkpath also succeeds when the folder already exists, so repeated runs write into the same
    // place.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    bool ok = true;
    for (double ratio : {1.0, 2.0}) {
        const QString suffix = QStringLiteral("@%1x.png").arg(ratio);
        // The save call stands left of &&, so a failed picture does not stop later ones from being
        // written; ok still remembers the failure for the exit code.
        ok = save(animatedIcons(ratio), folder + QStringLiteral("/animated-icons") + suffix) && ok;
        ok = save(primitives(ratio), folder + QStringLiteral("/primitives") + suffix) && ok;
    }
    return ok ? 0 : 1;
}
