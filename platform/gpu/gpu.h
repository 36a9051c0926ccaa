#pragma once
// The GPU layer: EGL contexts and OpenGL 3.3 core objects behind a small, backend-neutral
// boundary. render/ and engine/ speak to this layer, never to GL directly.
//
// Memory layout, decided once; every shader of the editor relies on it:
//
// * Row 0 of every texture and target is the row that the rendering formulas call row 0 (v = 0,
//   the top of the picture as the effects see it). Uploads and read-backs copy rows in memory
//   order, unchanged. Where a caller wants a picture stored bottom-up (the "topDown" flags of the
//   copy helpers) it flips the rows itself, on the CPU side, exactly where the engine says so.
// * The vertex stage negates y, in one place: every vertex shader ends with
//   `gl_Position = kvTargetPosition(p);` (a prelude this layer inserts into every vertex shader).
//   Clip-space y = +1 then lands on memory row 0, so that a quad vertex with v = 0 draws memory
//   row 0, texture coordinate v = 0 samples memory row 0, and gl_FragCoord.xy is the pixel position
//   (column + 0.5, memory row + 0.5) that the formulas use. Every (u, v) formula holds unchanged.
//   Because y is mirrored, the winding of a triangle is mirrored too: faces that were clockwise in
//   the engine's convention are counter-clockwise in GL, which is GL's default front face.
// * Viewports are rectangles in pixels from the top-left (memory row 0), fractional and even
//   negative origins allowed. GL 3.3 has only integer viewports, so the layer draws with a
//   whole-target GL viewport, maps the quad into the requested rectangle in the vertex prelude and
//   clips to it with the scissor (pixels whose centres lie inside the rectangle).
// * Pixels are B8G8R8A8 with premultiplied alpha in memory (QImage::Format_ARGB32_Premultiplied on
//   little-endian). Textures are GL_RGBA8, filled and read with GL_BGRA / GL_UNSIGNED_BYTE, so a
//   shader sees .r as red and .a as coverage.
// * Blending "over" is glBlendFunc(ONE, ONE_MINUS_SRC_ALPHA) on colour and alpha, drawn onto
//   targets cleared to transparent black.
// * Constant blocks are std140 uniform blocks written byte for byte from the C++ structs. Matrices
//   are declared row_major and multiplied as `v * M` (row vectors; the fourth row is the
//   translation), so the row-vector formulas hold as written.
//
// Binding conventions for shaders (GLSL 330 core; see shadercache for the resource files):
// * The vertex stage's block is named `MatrixBuffer` (binding UniformSlot::Vertex). Any other
//   uniform block, declared by a fragment shader, is the pixel stage's constant block
//   (UniformSlot::Pixel). A fragment shader declares at most one, usually without an instance
//   name; the vertex stage names its block instance (`matrices`), because members of unnamed
//   blocks share one namespace across the linked stages.
// * Texture slot N sampled with sampler slot M is the uniform `sampler2D tN_sM`; `tN` alone means
//   `tN_s0`. The engine binds the border sampler to s0 and the mirror sampler to s1 (mode 2).
// * The vertex stage hands the fragment stage `in vec2 uv;` (the texture coordinate).
//
// Threads: a Device (one EGL context) is current on one thread at a time. Every operation makes it
// current on the calling thread when it is not; a thread that is done with a device calls
// Device::doneCurrent() before another thread uses it (a thread that ends releases what it held,
// but pool threads do not end between jobs). Operations on a device that is current elsewhere fail
// (E_FAIL, or null objects) and draw nothing. Objects may be destroyed on any thread:
// their GL names are deleted at once when the device is current there, else the next time it is.

#include "platform/base/hresult.h"
#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gpudisplay.h"
#include "platform/gpu/gpufence.h"
#include "platform/gpu/gpusampler.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"
