#pragma once
// The keys of an effect clip's property hash that feed the shader constants. They are stored in
// project files and built-in presets exactly as written here (braces, upper case).

#include <QString>

class EffectKeys
{
public:
    static QString direction() { return QStringLiteral("{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}"); }
    static QString color() { return QStringLiteral("{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}"); }
    static QString color2() { return QStringLiteral("{9F314EBC-1AFA-4B24-8F2E-2750FD9427F6}"); }
    static QString area() { return QStringLiteral("{44E5FA15-AE25-4EAA-96B0-ED25C77750EC}"); }
    static QString blendMode() { return QStringLiteral("{487F6BE5-FD33-4B94-9488-753DD498CF25}"); }
    // dummy1: a hue shift in degrees, a number of rows, a border width, the tilt-shift band's top.
    static QString parameter1() { return QStringLiteral("{B598E4AD-8751-49E2-9E86-FDA957245D56}"); }
    // dummy2: a number of columns, a blend strength, the tilt-shift band's bottom.
    static QString parameter2() { return QStringLiteral("{C6BD5A2F-9123-4AC3-B677-F0FCF6358931}"); }
    // dummy3: the time into the effect in milliseconds, filled in by the media engine per frame.
    static QString timeMs() { return QStringLiteral("{F8E11A8E-38C0-4E24-BA73-866403222B91}"); }
    static QString gradientAngle() { return QStringLiteral("{0FF89B0E-AFCA-48F2-9321-8CA7F36D92CC}"); }
    static QString gradientFrom() { return QStringLiteral("{3656B173-606D-4AC2-8706-0C0EACED2662}"); }
    static QString gradientTo() { return QStringLiteral("{69784D41-6060-4808-B284-6531A172D59D}"); }
    static QString transform() { return QStringLiteral("{3DC03A18-CEA3-4194-A8CC-3195F85EC731}"); }
    static QString colorSettings() { return QStringLiteral("{FEF0BCF3-6325-4C2C-A374-DE3E0B123DB9}"); }
    // A single float handed to the shader as its whole constant block (lens distortion amount).
    static QString rawParameter() { return QStringLiteral("{0FAD26EA-19C0-42B4-9E90-6C27909876F9}"); }
    // The motion presets' kind (32 zoom in, 64 zoom out, 128 pan) and direction flags.
    static QString motionType() { return QStringLiteral("{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}"); }
    static QString motionDirection() { return QStringLiteral("{77B98755-32A2-40C9-8CB1-A70F51215DF3}"); }
};
