#pragma once

#include <QLatin1String>

// The names of clip, track and media-library item properties. They key the property hashes, the
// "Properties" objects of the project file, the property undo commands and the property-change
// requests of the user interface, so their spelling is part of the file format.
// They are constant expressions: nothing is constructed before main.
namespace PropertyKeys {

// Track properties (all bool).
constexpr QLatin1String Muted("Muted");
constexpr QLatin1String SubtrackMuted("SubtrackMuted");
constexpr QLatin1String IsPiP("IsPiP");
constexpr QLatin1String IsVoiceover("IsVoiceover");
constexpr QLatin1String IsSubtitle("IsSubtitle");

// Clip properties. The composite keys (PosDurationPair, LeftRightTrimSize, PosTrimTriple) are built
// from other keys when read; the *Helper keys only travel in change requests and are never stored.
constexpr QLatin1String ClipPos("ClipPos");
constexpr QLatin1String ClipDuration("ClipDuration");
constexpr QLatin1String PosDurationPair("PosDurationPair");
constexpr QLatin1String Speed("Speed");
constexpr QLatin1String LeftTrimSize("LeftTrimSize");
constexpr QLatin1String RightTrimSize("RightTrimSize");
constexpr QLatin1String LeftRightTrimSize("LeftRightTrimSize");
constexpr QLatin1String PosTrimTriple("PosTrimTriple");
constexpr QLatin1String LeftTransition("LeftTransition");
constexpr QLatin1String RightTransition("RightTransition");
constexpr QLatin1String TransitionPath("TransitionPath");
constexpr QLatin1String Contrast("Contrast");
constexpr QLatin1String Brightness("Brightness");
constexpr QLatin1String Hue("Hue");
constexpr QLatin1String Saturation("Saturation");
constexpr QLatin1String Opacity("Opacity");
constexpr QLatin1String PiP("PiP");
constexpr QLatin1String Sticker("Sticker");
constexpr QLatin1String CropRect("CropRect");
constexpr QLatin1String FrameScaleStrategy("FrameScaleStrategy");
constexpr QLatin1String RotateFlip("RotateFlip");
constexpr QLatin1String BlurBackground("BlurBackground");
constexpr QLatin1String Brush("Brush");
constexpr QLatin1String FreeRotate("FreeRotate");
constexpr QLatin1String PiPGeometry("PiPGeometry");
constexpr QLatin1String Volume("Volume");
constexpr QLatin1String Loop("Loop");
constexpr QLatin1String DetachedAudio("DetachedAudio");
constexpr QLatin1String SmartAudioFade("SmartAudioFade");
constexpr QLatin1String FadeIn("FadeIn");
constexpr QLatin1String FadeOut("FadeOut");
constexpr QLatin1String Voiceover("Voiceover");
constexpr QLatin1String Html("Html");
constexpr QLatin1String TextPreset("TextPreset");
constexpr QLatin1String TextPosition("TextPosition");
constexpr QLatin1String TextSize("TextSize");
constexpr QLatin1String TextAnimationSpeed("TextAnimationSpeed");
constexpr QLatin1String TextDuration("TextDuration");
constexpr QLatin1String TextColor("TextColor");
constexpr QLatin1String BackColor("BackColor");
constexpr QLatin1String FontFamily("FontFamily");
constexpr QLatin1String Subtitle("Subtitle");
constexpr QLatin1String EffectProperties("EffectProperties");
constexpr QLatin1String Area("Area");
constexpr QLatin1String MotionEffects("MotionEffects");
constexpr QLatin1String VideoEffects("VideoEffects");
constexpr QLatin1String TextEffects("TextEffects");
constexpr QLatin1String LinkedClips("LinkedClips");
constexpr QLatin1String CustomTitle("CustomTitle");
constexpr QLatin1String Reverse("Reverse");
constexpr QLatin1String Autolevels("Autolevels");
constexpr QLatin1String SplitHelper("SplitHelper");
constexpr QLatin1String DuplicateHelper("DuplicateHelper");
constexpr QLatin1String AudioSilenceDurationHelper("AudioSilenceDurationHelper");

// Media facts of a library item, written by the importer and copied by new clips.
constexpr QLatin1String Duration("Duration");
constexpr QLatin1String ImageSize("ImageSize");
constexpr QLatin1String Rotation("Rotation");
constexpr QLatin1String HasAudioSubtrack("HasAudioSubtrack");
constexpr QLatin1String ImageAnimationSupport("ImageAnimationSupport");
constexpr QLatin1String IconPath("IconPath");
constexpr QLatin1String ActualDuration("ActualDuration");
constexpr QLatin1String ActualFormat("ActualFormat");
constexpr QLatin1String VideoCodec("VideoCodec");
constexpr QLatin1String AudioCodec("AudioCodec");

} // namespace PropertyKeys
