#pragma once

#include <QImage>

// Gaussian blur of a glyph picture, on the CPU.
//
// A blurred glyph is drawn small and scaled up: with a standard deviation of s pixels the picture
// is rasterised at 1/f of its size (f = floor(s / 3), at least 1), blurred there and drawn back
// enlarged with bilinear filtering. Each step is itself a blur, so the variances add up:
//     s^2 = (f^2 - 1) / 12      rasterising into f-times larger pixels (a box of f, less the box
//                                of 1 every sharp glyph has anyway)
//         + f^2 * k^2            the Gaussian of k small pixels
//         + f^2 / 6              bilinear enlargement (a triangle of half-width f)
// and k is chosen to make the sum s. The result stays within a few thousandths of the true
// Gaussian for s >= 3 while the work shrinks by f^2, which keeps the strongest blurs of the text
// presets (s = 40) as cheap as the weakest.
namespace glyphblur {

// The factor by which a picture blurred with `sigma` is drawn smaller.
int downscaleFactor(float sigma);

// The standard deviation, in pixels of the small picture, that gives `sigma` at full size.
float smallSigma(float sigma, int factor);

// Blurs a premultiplied ARGB32 picture in place with a Gaussian of `sigma` pixels, treating
// everything outside it as transparent. Does nothing for tiny sigmas or other formats.
void blur(QImage &image, float sigma);

} // namespace glyphblur
