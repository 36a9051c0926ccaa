#pragma once

class QLabel;
class QPoint;
class QRect;
class QString;
class QTextDocument;
class QTextOption;
class QWidget;
class QWindow;

// Four Qt functions replaced in the running process (through the hook engine), so that every
// caller, Qt's own code included, gets the library's behaviour:
// - QLabel::setText: a text label (CWidgetText) announces textChanged when its text really changed;
// - QTextDocument::setDefaultTextOption: a registered widget adjusts the option of its inner
//   document (wrap-anywhere labels);
// - QWindow::geometry: the native geometry divided by the window's own scale factor;
// - QApplication::widgetAt: top-levels transparent for the mouse are looked through.
// When a hook cannot be installed, Qt's own function stays and the program runs without that
// behaviour.

// Initialises the engine once per process; the flag is true when that succeeded. The engine is
// shut down (every hook removed) at process exit.
const bool *hookEngineReady();
// Creates and enables a hook when *ready; the trampoline (calling it runs Qt's own code), or null.
void *installHook(const bool *ready, void *target, void *replacement);

// Each replaces its Qt function and returns the trampoline, or null when Qt's own function stays:
// also when this Qt is not the one the program was built against, whose code and private data the
// replacements are written for.
void *installLabelSetTextHook();
void *installSetDefaultTextOptionHook();
void *installWindowGeometryHook();
void *installWidgetAtHook();

// True once QApplication::widgetAt is replaced: window shapes are then set as native window
// regions, which the replacement makes holes in, rather than as Qt masks.
bool widgetAtHookInstalled();

// Whether a Qt library of runningVersion can be patched by code built against builtVersion.
bool qtVersionsMatch(const char *runningVersion, const char *builtVersion);

// The replacements, with the signatures of their targets (the object first).
void labelSetTextHook(QLabel *label, const QString &text);
void setDefaultTextOptionHook(QTextDocument *document, const QTextOption &option);
QRect windowGeometryHook(const QWindow *window);
QWidget *widgetAtHook(const QPoint &globalPoint);
