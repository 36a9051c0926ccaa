// Draws the pictures that the text presets' shader layers read from ":/textures/": grunge, dirt,
// glass, paper and mist fields (the displacement map of the animated titles comes from
// make_textures.py).
//
// Build and run from the repository root (Qt 5 development files and its JPEG plugin needed):
//     g++ -std=c++17 -O2 -fPIC tools/make_textures.cpp $(pkg-config --cflags --libs Qt5Gui) -o /tmp/make_textures
//     QT_QPA_PLATFORM=offscreen /tmp/make_textures resources/textures
// The outputs are committed; run it again only after changing a drawing here. Every picture comes
// from a fixed seed, so a run reproduces the committed files.
//
// All fields are built from one value-noise function: a hashed lattice, smoothstep-interpolated, summed
// over octaves (fBm). Large octaves give the blotches and clouds, the last ones the grain. The layers
// blend these pictures with the frame or fill the glyphs with them, so what matters is the spread of
// luminance each role needs: the dirt pictures are light with dark marks (they darken where they blend),
// the fills have strong local contrast (so the letters show texture), the mist is soft.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

uint32_t hash(int x, int y, uint32_t seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// 0..1 from the lattice.
double lattice(int x, int y, uint32_t seed)
{
    return double(hash(x, y, seed) & 0xFFFFFF) / double(0xFFFFFF);
}

double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

double valueNoise(double x, double y, uint32_t seed)
{
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = smooth(x - x0);
    const double fy = smooth(y - y0);
    const double a = lattice(x0, y0, seed);
    const double b = lattice(x0 + 1, y0, seed);
    const double c = lattice(x0, y0 + 1, seed);
    const double d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal sum, normalised to about 0..1. frequency: cycles across the picture's width.
double fbm(double u, double v, double frequency, int octaves, uint32_t seed, double stretchX = 1.0)
{
    double sum = 0.0;
    double amplitude = 1.0;
    double total = 0.0;
    double f = frequency;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * valueNoise(u * f / stretchX, v * f * kHeight / kWidth, seed + uint32_t(i) * 101u);
        total += amplitude;
        amplitude *= 0.5;
        f *= 2.0;
    }
    return sum / total;
}

double grain(int x, int y, uint32_t seed)
{
    return lattice(x, y, seed ^ 0x9E3779B9u) - 0.5;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// Contrast around 0.5.
double contrast(double v, double k)
{
    return clamp01((v - 0.5) * k + 0.5);
}

QRgb mix(const QColor &a, const QColor &b, double t)
{
    t = clamp01(t);
    return qRgb(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                int(std::lround(a.green() + (b.green() - a.green()) * t)),
                int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

QImage field(const std::function<QRgb(int, int, double, double)> &pixel)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            row[x] = pixel(x, y, double(x) / kWidth, double(y) / kHeight);
    }
    return image;
}

// Thin random strokes: scratches on stone and old film, fibres of paper.
void scratches(QImage &image, uint32_t seed, int count, const QColor &colour, double maxLength, double angleSpread,
               double baseAngle)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        const double x = lattice(i, 1, seed) * kWidth;
        const double y = lattice(i, 2, seed) * kHeight;
        const double length = 20.0 + lattice(i, 3, seed) * maxLength;
        const double angle = baseAngle + (lattice(i, 4, seed) - 0.5) * angleSpread;
        QColor c = colour;
        c.setAlphaF(0.15 + 0.5 * lattice(i, 5, seed));
        painter.setPen(QPen(c, 0.6 + 1.2 * lattice(i, 6, seed)));
        painter.drawLine(QPointF(x, y), QPointF(x + std::cos(angle) * length, y + std::sin(angle) * length));
    }
}

// Round marks: specks of dirt, drops on glass.
void specks(QImage &image, uint32_t seed, int count, const QColor &colour, double maxRadius,
            const std::function<double(double)> &densityOfV)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double v = lattice(i, 8, seed);
        if (lattice(i, 9, seed) > densityOfV(v))
            continue;
        const double x = lattice(i, 7, seed) * kWidth;
        const double r = 0.5 + std::pow(lattice(i, 10, seed), 3.0) * maxRadius;
        QColor c = colour;
        c.setAlphaF(0.25 + 0.6 * lattice(i, 11, seed));
        painter.setBrush(c);
        painter.drawEllipse(QPointF(x, v * kHeight), r, r * (0.6 + 0.8 * lattice(i, 12, seed)));
    }
}

// Grey stone with dark blotches and grain: blended onto the frame behind a "Stone" title.
QImage rangoDirty()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double base = fbm(u, v, 5.0, 7, 11);
        const double blotch = clamp01((fbm(u, v, 2.5, 4, 12) - 0.55) * 4.0);
        const double l = clamp01(0.35 + 0.5 * contrast(base, 1.8) - 0.25 * blotch + 0.12 * grain(x, y, 13));
        return mix(QColor(40, 38, 34), QColor(215, 208, 196), l);
    });
    scratches(image, 14, 500, QColor(20, 18, 15), 90.0, 6.3, 0.0);
    specks(image, 15, 2500, QColor(25, 22, 18), 3.0, [](double) { return 1.0; });
    return image;
}

// Worn blue paper with fibres: blended behind an "Archive" title after a grey gradient map.
QImage blueTexture()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double clouds = fbm(u, v, 3.0, 6, 21);
        const double fibres = fbm(u, v, 12.0, 3, 22, 8.0);
        const double l = clamp01(0.15 + 0.8 * contrast(clouds, 1.6) + 0.15 * (fibres - 0.5) + 0.08 * grain(x, y, 23));
        return mix(QColor(12, 32, 78), QColor(140, 180, 228), l);
    });
    scratches(image, 24, 400, QColor(220, 235, 255), 60.0, 0.4, 0.0);
    return image;
}

// Brown, streaked like weathered boards, darker towards the edges: the "WildWest" backdrop.
QImage hatefulBackground()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double streaks = fbm(u, v, 10.0, 6, 31, 10.0);
        const double patches = fbm(u, v, 2.0, 4, 32);
        const double dx = u - 0.5;
        const double dy = v - 0.5;
        const double vignette = 1.0 - 1.4 * (dx * dx + dy * dy);
        const double l =
            clamp01((0.25 + 0.55 * contrast(streaks, 2.0) + 0.3 * (patches - 0.5)) * vignette + 0.08 * grain(x, y, 33));
        return mix(QColor(38, 20, 10), QColor(205, 150, 92), l);
    });
    scratches(image, 34, 300, QColor(30, 15, 5), 140.0, 0.3, 0.0);
    return image;
}

// Nearly white with dark dirt that thickens towards the top edge: darkens the top of the frame where
// it is blended (twice, turned and shifted, in "WildWest").
QImage topDirtBackground()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double top = std::pow(1.0 - v, 2.5);
        const double dirt = clamp01((fbm(u, v, 6.0, 6, 41) - 0.62 + 0.35 * top) * 3.5) * (0.3 + 0.7 * top);
        const double l = clamp01(0.96 - 0.85 * dirt + 0.05 * grain(x, y, 42));
        return mix(QColor(30, 24, 18), QColor(250, 248, 244), l);
    });
    specks(image, 43, 6000, QColor(20, 16, 12), 4.0, [](double v) { return std::pow(1.0 - v, 3.0); });
    scratches(image, 44, 150, QColor(25, 20, 15), 80.0, 6.3, 0.0);
    return image;
}

// Hard grunge with scratches and splashes: fills the glyphs of "Massacre" and "WildWest", so it
// keeps strong contrast at the scale of a letter stroke.
QImage survivorBackground()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double rough = fbm(u, v, 14.0, 5, 51);
        const double large = fbm(u, v, 3.0, 3, 52);
        const double l = clamp01(contrast(0.6 * rough + 0.4 * large, 2.6) + 0.15 * grain(x, y, 53));
        return mix(QColor(15, 15, 15), QColor(235, 235, 235), l);
    });
    scratches(image, 54, 900, QColor(0, 0, 0), 120.0, 6.3, 0.0);
    scratches(image, 55, 400, QColor(255, 255, 255), 60.0, 6.3, 0.0);
    specks(image, 56, 1500, QColor(0, 0, 0), 6.0, [](double) { return 1.0; });
    return image;
}

// Soft clouds with bright veins: fills the "Mist" glyphs, then a two-colour gradient map tints it.
QImage incredibleTitleBackground()
{
    return field([](int x, int y, double u, double v) {
        const double clouds = fbm(u, v, 4.0, 6, 61);
        const double veins = 1.0 - std::abs(2.0 * fbm(u, v, 6.0, 4, 62) - 1.0);
        const double l =
            clamp01(0.2 + 0.6 * contrast(clouds, 1.5) + 0.3 * std::pow(veins, 6.0) + 0.03 * grain(x, y, 63));
        return mix(QColor(10, 12, 16), QColor(240, 244, 248), l);
    });
}

// Light glass with smudges and drops: fills the "Stone" glyphs before they turn grey.
QImage dirtyGlass()
{
    QImage image = field([](int x, int y, double u, double v) {
        const double smudge = fbm(u, v, 3.0, 5, 71);
        const double wipe = fbm(u, v, 8.0, 3, 72, 6.0);
        const double l =
            clamp01(0.8 - 0.45 * clamp01((smudge - 0.45) * 2.5) - 0.1 * (wipe - 0.5) + 0.05 * grain(x, y, 73));
        return mix(QColor(60, 66, 70), QColor(235, 240, 242), l);
    });
    specks(image, 74, 2500, QColor(70, 76, 80), 7.0, [](double) { return 1.0; });
    specks(image, 75, 1200, QColor(255, 255, 255), 2.5, [](double) { return 1.0; });
    return image;
}

// Drifting fog, bluish grey, thicker at the bottom: laid over the whole "Mist" frame.
QImage incredibleBackground()
{
    return field([](int x, int y, double u, double v) {
        const double fog = fbm(u, v, 2.5, 6, 81, 2.0);
        const double l = clamp01(0.1 + 0.75 * contrast(fog, 1.4) + 0.25 * v - 0.1 + 0.02 * grain(x, y, 82));
        return mix(QColor(20, 26, 36), QColor(210, 225, 240), l);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/textures");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    const struct
    {
        const char *name;
        QImage (*draw)();
    } pictures[] = {
        {"rango-dirty.jpg", rangoDirty},
        {"bluetexture.jpg", blueTexture},
        {"hateful-background.jpg", hatefulBackground},
        {"top-dirt-background.jpg", topDirtBackground},
        {"survivor-background.jpg", survivorBackground},
        {"incredible-title-background.jpg", incredibleTitleBackground},
        // Spelled so: the preset layer table (titles/textpresetlayers.cpp) loads it under this name.
        {"dirtyglass-backgroud.jpg", dirtyGlass},
        {"incredible-background.jpg", incredibleBackground},
    };
    for (const auto &picture : pictures) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(picture.name);
        if (!picture.draw().save(path, "JPG", 85)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
