/*
 * Holds the expected contents of the built-in effects, text presets and transitions as one
 * constant table, which a caller gets as a pointer and a row count. Each row describes one JSON
 * file: its path, identity, kind, shader, folders, icon and default parameters. Rows are plain
 * aggregates, filled by position, so the order of the struct members is the order of the values in
 * every row. The strings are literals and the table is static, so pointers taken from it stay
 * valid until the program ends. The header includes only the initializer_list header, so Enums
 * must already be declared where it is included.
 */
#pragma once

// The shipped presets, one row per file under ":/builtin/".

#include <initializer_list>

namespace shippedpresets {

// One named parameter value of a preset, either a number or a text. The flag says which of the two
// value members counts, and the other is filled with a neutral value: nullptr for the text of a
// number, 0 for the number of a text. Check the flag first, since a 0 in the number member does
// not by itself tell the two apart. Adding a member anywhere but at the end shifts the values of
// every entry in the table.
struct Legacy
{
    // In effects and transitions this is an id in braces, while the text presets use the plain
    // words TextColor and BackColor. Within one row the names are distinct, but the same name
    // recurs across rows with other values: the id starting with B598E4AD has 180 in Hue_Shift, 4
    // in Split_Screen and 102 in TiltShift. A value therefore has to be looked up by row and name
    // together.
    const char *name;
    // Decides which member to read. For Fish-Eye it is true and the value is the number 0.8; for
    // Fade_to_Black it is false and the value is the text "#000000".
    bool isNumber;
    // Null whenever the flag is true, so it must not be handed to a string function before the
    // flag is checked. Most texts here are colours, written with six or eight hex digits and in
    // either letter case, so a comparison as plain text must keep the spelling. The motion effects
    // hold an id in braces instead, the same one that stands first in their folder list.
    const char *text;
    // A double because the values range from fractions such as -0.1 and 0.8 to whole numbers such
    // as 20000000. Negative values are real ones: Anti_Fish-Eye uses -0.1, so no negative number
    // can stand for a missing value here. The whole numbers are held exactly; the fractions are
    // the nearest double, which equals a value parsed from the same decimal text.
    double number;
};

// What one preset file is expected to contain. Absence is spelled differently from member to
// member: a null pointer for the shader, -1 for the last two numbers, an empty list for the
// parameters. An empty string is a value of its own and not the same as null. The two lists only
// refer to arrays that live as long as the table, so copying a row copies the references. A copy
// of a table row stays usable, but a copy of a row built as a temporary would not.
struct Preset
{
    // Path relative to ":/builtin/", with its subfolder and extension; joined, the first row gives
    // ":/builtin/effects/Anti_Fish-Eye.json". It is the one member that is unique by nature, so
    // use it to name a row in a failure message. The rows are sorted by this path in byte order:
    // capitals come before small letters, which puts effects/motion/ after the other effects, and
    // Slide_from_top-left.json stands before Slide_from_top.json because a hyphen sorts before a
    // dot. This is not the order in which the repositories list their items.
    const char *file;
    // Held as int, so the enumerators convert without a cast. The kind goes with the first part of
    // the path: effects/ has EffectClip, including the motion subfolder, texteffects/ has TextClip
    // and transitions/ has TransitionClip. A new row has to keep the two in step.
    int clipType;
    // The preset's own id, with braces, which is distinct from the shader's id in most rows. In a
    // few the two are equal, for example in Blender, Directional_Blur and the transition None.
    // Letter case is mixed: Berry is written in small letters and Book in capitals. As ids are
    // compared as exact text elsewhere in these tests, keep the spelling of the file.
    const char *uid;
    // The title to expect, which cannot be derived from the path: Black_and_White.json is "Black &
    // White" and Split_Screen.json is "Split screen". It is not unique over the whole table
    // either. Blur is both an effect and a text preset, while Pixelate and Random are each both an
    // effect and a transition, so a search by name must also compare the kind.
    const char *name;
    // Three states need to be kept apart. Null is used by the effects No_Effect and Random, an
    // empty string by all text presets, and an id by the remaining rows. Testing only for an empty
    // string would read through a null pointer. Several presets may share one shader and differ in
    // their parameters: the red, green and blue isolation effects have the same id here and a
    // different colour text each, and the five slides differ in one number.
    const char *shader; // null: no "shaders" key
    // Zero, one or two entries, in the order they are listed. The transitions None and Random have
    // no entry at all, while every text preset has one entry that is an empty string, so its list
    // has size 1 and not 0. Motion effects have two, and so do the slides, whose second entry is
    // the same id as their shader. Compare size and order as well as contents, or these cases run
    // together.
    std::initializer_list<const char *> folders;
    // A resource path to a PNG or SVG image, or an empty string for the five effects without one:
    // Blender, Blur_Edge, Color_Effect, Directional_Blur and Inner_Shadow_Box. It is not null in
    // any row. The image name does not follow from the title: Black & White uses
    // filter-grayscale.png and Water Color uses filter-painting.png. Presets can share an image,
    // as the effect No_Effect and the transition None do.
    const char *icon;
    // From no entry up to three. The ten motion effects all use the same shader and the same three
    // names, and only the two numbers tell them apart: Pan_left has 128 and 2, Pan_right 128 and
    // 8, Zoom_in_left 32 and 8, Zoom_out_left 64 and 8. A slip in one of these numbers would make
    // a row describe another motion, with no other member of the parameters showing it.
    std::initializer_list<Legacy> legacy;
    // Either -1 or 1 in the present rows, and 1 occurs in seven text presets only. Compare with -1
    // to find out whether a level is given: used as a condition, -1 counts as true as well. Those
    // seven are the titles missing from the shorter text preset list in repositories_test.cpp.
    int featureLevel;         // -1: none
    // Given for the same seven text presets that have a feature level: 0.6 for Adventure, Barcode
    // and Blur, and 0.3 for Earthquake, Strobe, Summer and Vacation. The marker -1 is held exactly
    // by a double, so testing for it with == works, and it lies outside the range of the values in
    // use.
    double presentationPoint; // -1: none
};

// Returns the first row and writes the number of rows through the pointer, which must not be null
// because it is written without a check. The table is a local static of an inline function, so all
// source files that include this header share a single copy, built on the first call, and later
// calls return the same address. The count is the size of the table divided by the size of one
// row, so adding or removing a row needs no other change.
inline const Preset *presets(int *count)
{
    // One row per shipped file, so a preset is found by grep and reviewed as one line.
    // clang-format off
    static const Preset table[] = {
        {"effects/Anti_Fish-Eye.json", Enums::EffectClip, "{B3B00556-BBE1-4ECB-B144-941ED2BFFF4A}", "Anti Fish-Eye", "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-antifisheye.png", {{"{0FAD26EA-19C0-42B4-9E90-6C27909876F9}", true, nullptr, -0.1}}, -1, -1},
        {"effects/Black_and_White.json", Enums::EffectClip, "{149D3B60-FAD2-426D-9543-0096DF5C5FD5}", "Black & White", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-grayscale.png", {}, -1, -1},
        {"effects/Blender.json", Enums::EffectClip, "{12945A11-8730-425A-BFE1-79ACA40E4432}", "Blender", "{12945A11-8730-425A-BFE1-79ACA40E4432}", {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, "", {}, -1, -1},
        {"effects/Blue_Isolation.json", Enums::EffectClip, "{5021A10F-5B88-46C4-84AF-9B0D688EDFDE}", "Blue Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-blueisolation.png", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#00847f00", 0}}, -1, -1},
        {"effects/Blur.json", Enums::EffectClip, "{AC3CD0F3-4778-4D61-860C-5F839F5828A5}", "Blur", "{4DA720E8-C890-4057-B409-66C0399255CE}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-blur.png", {}, -1, -1},
        {"effects/Blur_Edge.json", Enums::EffectClip, "{7C734743-E8AC-493D-96A6-097B27239AB2}", "Blur Edge", "{E4677BB5-3E0D-479D-B218-58FA172CEA71}", {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, "", {}, -1, -1},
        {"effects/Color_Bokeh.json", Enums::EffectClip, "{608D3862-ED93-47F7-B436-F13C1D050824}", "Color Bokeh", "{FE50D9DB-12C9-4D23-B659-774150468F3A}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-colorbokeh.png", {{"{F8E11A8E-38C0-4E24-BA73-866403222B91}", true, nullptr, 1}}, -1, -1},
        {"effects/Color_Effect.json", Enums::EffectClip, "{EA5527BF-70D4-41A4-9001-2BF2D352EB3B}", "Color Effect", "{592EFF77-C7EE-42E4-89BA-4F77789A367F}", {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, "", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#ff0000", 0}}, -1, -1},
        {"effects/Directional_Blur.json", Enums::EffectClip, "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}", "Directional Blur", "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}", {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, "", {}, -1, -1},
        {"effects/Fashion.json", Enums::EffectClip, "{59B978EE-3D7D-4C36-8468-4899FFE507A3}}", "Fashion", "{5BB48D54-637A-4434-A78D-487520C2FC77}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-fashion.png", {{"{F8E11A8E-38C0-4E24-BA73-866403222B91}", true, nullptr, 1}}, -1, -1},
        {"effects/Fish-Eye.json", Enums::EffectClip, "{FBBB3893-EA77-4C2A-BD4E-FB353FF29CD5}", "Fish-Eye", "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-fisheye.png", {{"{0FAD26EA-19C0-42B4-9E90-6C27909876F9}", true, nullptr, 0.8}}, -1, -1},
        {"effects/Green_Isolation.json", Enums::EffectClip, "{4030BACE-167D-4142-AF25-9D3592A3F03B}", "Green Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-greenisolation.png", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#0057ba00", 0}}, -1, -1},
        {"effects/Hue_Shift.json", Enums::EffectClip, "{26ECF2DF-2776-4B9B-8922-94614DF486D0}", "Hue Shift", "{55A78796-DF4E-451D-9C3A-C496F5C70C86}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-hueshift.png", {{"{B598E4AD-8751-49E2-9E86-FDA957245D56}", true, nullptr, 180}}, -1, -1},
        {"effects/Inner_Shadow_Box.json", Enums::EffectClip, "{8114C83F-DD81-47D6-B40A-2E6B41B10D20}", "Inner Shadow Box", "{8114C83F-DD81-47D6-B40A-2E6B41B10D20}", {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, "", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#4fd9ccbc", 0}}, -1, -1},
        {"effects/No_Effect.json", Enums::EffectClip, "{248bb39a-17aa-11e9-ab14-d663bd873d93}", "No effect", nullptr, {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/transition-icon-none.svg", {}, -1, -1},
        {"effects/Old_Movie.json", Enums::EffectClip, "{A486E557-F25A-44C8-A4F9-9BC7BE6CA0D2}", "Old Movie", "{7752C8B9-B5E1-4309-8919-7F666FD99572}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-oldmovie.png", {}, -1, -1},
        {"effects/Pixelate.json", Enums::EffectClip, "{6728155A-3995-4DDA-BAD1-4F65D706C5A1}", "Pixelate", "{A086471C-5A5C-4919-8321-D3E7EA22C67F}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-pixelate.png", {}, -1, -1},
        {"effects/PopArt.json", Enums::EffectClip, "{BEE1FDB3-81FA-4F72-9D31-20A2B3CBAE07}", "PopArt", "{078C815B-F5E3-4D57-8743-6DC5B0A61215}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-popart.png", {}, -1, -1},
        {"effects/Random.json", Enums::EffectClip, "{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}", "Random", nullptr, {"{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/transition-icon-random.svg", {}, -1, -1},
        {"effects/Red_Isolation.json", Enums::EffectClip, "{AE87F51A-1176-474D-83E5-3BA84909EB61}", "Red Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-redisolation.png", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#f76300", 0}}, -1, -1},
        {"effects/Sepia.json", Enums::EffectClip, "{16F3B270-7C5E-40FD-854C-97C6015967DC}", "Sepia", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F31}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-sepia.png", {}, -1, -1},
        {"effects/Snowflakes.json", Enums::EffectClip, "{0813AD82-27D6-4EED-94C1-B66C12F3C85F}", "Snowflakes", "{DAEB6609-222E-400E-AAFA-6B6BAE56151A}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-snowflakes.png", {}, -1, -1},
        {"effects/Split_Screen.json", Enums::EffectClip, "{1DDA5936-1A05-43A2-B690-DCA7DA63B710}", "Split screen", "{B33748E0-A7C9-43F9-8DDA-B0D039B026F2}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-splitscreen.png", {{"{C6BD5A2F-9123-4AC3-B677-F0FCF6358931}", true, nullptr, 4}, {"{B598E4AD-8751-49E2-9E86-FDA957245D56}", true, nullptr, 4}}, -1, -1},
        {"effects/Telescopic_Blur.json", Enums::EffectClip, "{B599BDEF-576C-4126-AD5C-EADE1A3D302D}", "Telescopic Blur", "{5A0B2E25-2546-463F-9623-187B486106EB}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-telescopeblur.png", {}, -1, -1},
        {"effects/TiltShift.json", Enums::EffectClip, "{08DFA7E7-5CF8-4971-8F55-E4CD5FD91A16}", "TiltShift", "{1BC1F04F-8494-4804-AF65-C76978BACD40}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-tiltshift.png", {{"{C6BD5A2F-9123-4AC3-B677-F0FCF6358931}", true, nullptr, 153}, {"{B598E4AD-8751-49E2-9E86-FDA957245D56}", true, nullptr, 102}}, -1, -1},
        {"effects/VHS_Random.json", Enums::EffectClip, "{9A54FAF1-7DFC-4312-A84F-AD4FF0256EE2}", "VHS Random", "{B5A37B42-415B-459D-9BA0-A88C4E7FFF46}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-vhsrnd.png", {{"{F8E11A8E-38C0-4E24-BA73-866403222B91}", true, nullptr, 1}}, -1, -1},
        {"effects/Vintage.json", Enums::EffectClip, "{ADCD909-035E-44E1-B341-08834ED9D896}", "Vintage", "{24EF3966-29E5-4FEA-88EA-9B49DBB3C729}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-vintage.png", {}, -1, -1},
        {"effects/Water_Color.json", Enums::EffectClip, "{FC4766CC-3134-4165-9C13-DFC84BB7E6E4}", "Water Color", "{63D9EF1B-871E-4AD5-9E03-0AF844DA1693}", {"{86a14154-8e5a-49cc-bf29-d4d1844b1ce7}"}, ":/png/filter-painting.png", {}, -1, -1},
        {"effects/motion/Pan_left.json", Enums::EffectClip, "{1B0D2D91-2717-4C1B-953F-E589F74FE762}", "Pan left", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-pan-left.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 128}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 2}}, -1, -1},
        {"effects/motion/Pan_right.json", Enums::EffectClip, "{7062175D-37A2-410F-819F-D36BF4E2E2A7}", "Pan right", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-pan-right.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 128}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 8}}, -1, -1},
        {"effects/motion/Tilt_down.json", Enums::EffectClip, "{D1056000-FE17-4A73-9FAF-833F370D3EAB}", "Tilt down", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-tilt-down.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 128}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 1}}, -1, -1},
        {"effects/motion/Tilt_up.json", Enums::EffectClip, "{5173DC9B-C84A-4AC5-A007-E8131CAF74D9}", "Tilt up", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-tilt-up.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 128}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 16}}, -1, -1},
        {"effects/motion/Zoom_in_center.json", Enums::EffectClip, "{6D740A75-A54E-497A-8417-3930ADB99285}", "Zoom in center", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-in-centre.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 32}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 4}}, -1, -1},
        {"effects/motion/Zoom_in_left.json", Enums::EffectClip, "{B7BC769B-4FE4-4D6B-8094-FDC3A755D7CB}", "Zoom in left", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-in-left.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 32}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 8}}, -1, -1},
        {"effects/motion/Zoom_in_right.json", Enums::EffectClip, "{C702622B-5E3E-401E-B16B-FA2DDE127936}", "Zoom in right", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-in-right.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 32}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 2}}, -1, -1},
        {"effects/motion/Zoom_out_center.json", Enums::EffectClip, "{832709ED-5501-4E43-A1DB-D286D7D95397}", "Zoom out center", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-out-centre.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 64}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 4}}, -1, -1},
        {"effects/motion/Zoom_out_left.json", Enums::EffectClip, "{310015EB-4876-4A2A-9C0C-D30BE37E444C}", "Zoom out left", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-out-left.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 64}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 8}}, -1, -1},
        {"effects/motion/Zoom_out_right.json", Enums::EffectClip, "{35091F35-0255-4E49-BB93-150EAFFD0477}", "Zoom out right", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", {"{A3B445C3-868C-452E-8818-447A27B8DCF0}", "{b896e96e-35bf-11e9-b210-d663bd873d93}"}, ":/svg/motion-icon-zoom-out-right.svg", {{"{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}", false, "{A3B445C3-868C-452E-8818-447A27B8DCF0}", 0}, {"{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}", true, nullptr, 64}, {"{77B98755-32A2-40C9-8CB1-A70F51215DF3}", true, nullptr, 2}}, -1, -1},
        {"texteffects/Adventure.json", Enums::TextClip, "{20011B43-75A9-4C15-9A50-D7061F26D4FD}", "Adventure", "", {""}, ":/svg/text-preset-adventure.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.6},
        {"texteffects/Archive.json", Enums::TextClip, "{E039B817-954F-4CFA-8849-C75E3960653C}", "Archive", "", {""}, ":/svg/text-preset-archive.svg", {}, -1, -1},
        {"texteffects/Barcode.json", Enums::TextClip, "{7D57D456-A34F-47B4-AB89-E6D18FFFDF75}", "Barcode", "", {""}, ":/svg/text-preset-barcode.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.6},
        {"texteffects/Berry.json", Enums::TextClip, "{428a0221-7f71-40f3-9228-57c93c0a4ac9}", "Berry", "", {""}, ":/svg/text-preset-berry.svg", {}, -1, -1},
        {"texteffects/Blockbuster.json", Enums::TextClip, "{6FFC3C30-5AA9-40B4-A417-A72E3D8937C4}", "Blockbuster", "", {""}, ":/svg/text-preset-blockbuster.svg", {}, -1, -1},
        {"texteffects/Bloom.json", Enums::TextClip, "{847A088B-2654-4630-AF79-1E2F18170117}", "Bloom", "", {""}, ":/svg/text-preset-bloom.svg", {}, -1, -1},
        {"texteffects/Blur.json", Enums::TextClip, "{931E575B-2E2E-44B1-B64B-450C7E1CFD7E}", "Blur", "", {""}, ":/svg/text-preset-blur.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.6},
        {"texteffects/Book.json", Enums::TextClip, "{7393614A-546D-4BD0-BC67-AEA7831ACDB4}", "Book", "", {""}, ":/svg/text-preset-book.svg", {}, -1, -1},
        {"texteffects/Classic.json", Enums::TextClip, "{443A2A1F-F836-4EE8-BF3D-85B0A264E1D8}", "Classic", "", {""}, ":/svg/text-preset-classic.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, -1, -1},
        {"texteffects/Cowboy.json", Enums::TextClip, "{900D3340-8C04-4530-BEEC-38A25FA69AD4}", "Cowboy", "", {""}, ":/svg/text-preset-cowboy.svg", {}, -1, -1},
        {"texteffects/Earthquake.json", Enums::TextClip, "{C928710E-4874-4791-9127-A9DD4648CBB0}", "Earthquake", "", {""}, ":/svg/text-preset-earthquake.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.3},
        {"texteffects/Glass.json", Enums::TextClip, "{4D9F5B9F-75E3-4619-881E-9A9D98B869F4}", "Glass", "", {""}, ":/svg/text-preset-glass.svg", {}, -1, -1},
        {"texteffects/Magic.json", Enums::TextClip, "{EB02A8B6-3DA9-4CCB-A9AD-0371231565FB}", "Magic", "", {""}, ":/svg/text-preset-magic.svg", {}, -1, -1},
        {"texteffects/Massacre.json", Enums::TextClip, "{2F29BCB5-8C0F-4742-A75F-80B688DE2791}", "Massacre", "", {""}, ":/svg/text-preset-massacre.svg", {}, -1, -1},
        {"texteffects/Mist.json", Enums::TextClip, "{9E213EFB-CBCC-48F0-9174-314F994B2A78}", "Mist", "", {""}, ":/svg/text-preset-mist.svg", {}, -1, -1},
        {"texteffects/NightKing.json", Enums::TextClip, "{0a61f448-d94b-4e33-ae31-f23f2ebe694c}", "NightKing", "", {""}, ":/svg/text-preset-nightking.svg", {}, -1, -1},
        {"texteffects/No_Preset.json", Enums::TextClip, "{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}", "No preset", "", {""}, ":/svg/text-preset-empty.svg", {{"TextColor", false, "#FFFFFFFF", 0}, {"BackColor", false, "#10000000", 0}}, -1, -1},
        {"texteffects/Stone.json", Enums::TextClip, "{5468E1B7-5184-4E2B-A098-E395AA2B5FF5}", "Stone", "", {""}, ":/svg/text-preset-stone.svg", {}, -1, -1},
        {"texteffects/Strobe.json", Enums::TextClip, "{17B6848D-1220-4A0F-A67C-A8CF7F08D17A}", "Strobe", "", {""}, ":/svg/text-preset-strobe.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.3},
        {"texteffects/Summer.json", Enums::TextClip, "{36F1F477-2353-48A4-9DA1-B77C7CF85686}", "Summer", "", {""}, ":/svg/text-preset-summer.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.3},
        {"texteffects/Vacation.json", Enums::TextClip, "{051C16CA-892B-4015-88C3-BB7FF245C4BA}", "Vacation", "", {""}, ":/svg/text-preset-vacation.svg", {{"TextColor", false, "#FFFFFFFF", 0}}, 1, 0.3},
        {"texteffects/Verda.json", Enums::TextClip, "{d32579dc-3337-4bb5-ac87-c46251dac10c}", "Verda", "", {""}, ":/svg/text-preset-verda.svg", {}, -1, -1},
        {"texteffects/Vertigo.json", Enums::TextClip, "{CDA101D1-84A7-4A31-AEAD-3F7629B81C16}", "Vertigo", "", {""}, ":/svg/text-preset-vertigo.svg", {}, -1, -1},
        {"texteffects/Wild.json", Enums::TextClip, "{C580327F-F819-4C26-A6E5-92A183DAD5AD}", "Wild", "", {""}, ":/svg/text-preset-wild.svg", {}, -1, -1},
        {"texteffects/WildWest.json", Enums::TextClip, "{875AE20A-7C59-48A0-A7E4-BE2D4B8E0671}", "WildWest", "", {""}, ":/svg/text-preset-wildwest.svg", {}, -1, -1},
        {"transitions/Checkerboard.json", Enums::TransitionClip, "{C233B55F-01EC-4775-8E2A-D2BC46D85373}", "Checkerboard", "{5036E182-FB52-4292-8C7B-0B35D210AAB6}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-checkerboard.svg", {}, -1, -1},
        {"transitions/Cross_Zoom.json", Enums::TransitionClip, "{3D9F2DF3-7E30-4D34-A0F7-2DAB9B80595B}", "Cross Zoom", "{C844FECA-6CDD-4E96-8089-6483DC9CD014}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-crosszoom.svg", {}, -1, -1},
        {"transitions/Dissolve.json", Enums::TransitionClip, "{0B6660BE-777B-4C2C-8F1A-FB3075884BB6}", "Dissolve", "{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-dissolve.svg", {}, -1, -1},
        {"transitions/Edge_Bounce.json", Enums::TransitionClip, "{18610B13-DABE-42C4-81DB-E5B3B17F8495}", "Edge Bounce", "{E4F45859-64DD-4365-A345-7D3ADACD6ED4}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-edge-bounce.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 10000000}}, -1, -1},
        {"transitions/Edge_Simple.json", Enums::TransitionClip, "{8D4F8969-CC0B-4B93-AEF0-F1200495A760}", "Edge Simple", "{CD92A31A-E481-4FD1-AB23-24B17CC8BC8D}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-edge-simple.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 10000000}}, -1, -1},
        {"transitions/Elastic_Fall.json", Enums::TransitionClip, "{73BBEC7D-5A3A-429E-82A0-45183E2A457F}", "Elastic Fall", "{7D1942E7-60D3-41CB-A5C9-DD4ADF0E1FD1}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-elastic-fall.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 8000000}}, -1, -1},
        {"transitions/Elastic_Zoom.json", Enums::TransitionClip, "{C929A180-255C-4F03-B355-0598813946B6}", "Elastic Zoom", "{DD64BC3C-8792-4780-811E-7C771F557E18}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-elastic-zoom.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 20000000}}, -1, -1},
        {"transitions/Fade_to_Black.json", Enums::TransitionClip, "{B309513D-3067-4BE2-BB27-584E7837D7A3}", "Fade to Black", "{4A6D681C-AC34-4027-8BA1-0EC99868FDC1}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-fadetoblack.svg", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#000000", 0}}, -1, -1},
        {"transitions/Fade_to_White.json", Enums::TransitionClip, "{7EF8564D-F593-4803-AA29-36093DB32490}", "Fade to White", "{4A6D681C-AC34-4027-8BA1-0EC99868FDC1}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-fadetowhite.svg", {{"{F52CE080-6E3D-45FB-AADE-3AB7D2B964F7}", false, "#ffffff", 0}}, -1, -1},
        {"transitions/Layout.json", Enums::TransitionClip, "{89DE7290-BAD4-4FF3-88B3-7EE90D102C53}", "Layout", "{F19DF3F4-7345-4085-84D1-D4D7FA4B8004}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-split-layout.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 10000000}}, -1, -1},
        {"transitions/None.json", Enums::TransitionClip, "{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}", "None", "{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}", {}, ":/svg/transition-icon-none.svg", {}, -1, -1},
        {"transitions/Pixelate.json", Enums::TransitionClip, "{2AFAD3C4-4328-4BAC-BA49-5123AB2AE89F}", "Pixelate", "{AE5466DE-D597-4A8E-A8D7-25C25D049E11}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-pixelate.svg", {}, -1, -1},
        {"transitions/Random.json", Enums::TransitionClip, "{12376f4e-d17e-4626-b074-02953fb16341}", "Random", "{12376f4e-d17e-4626-b074-02953fb16341}", {}, ":/svg/transition-icon-random.svg", {}, -1, -1},
        {"transitions/Slide_from_bottom.json", Enums::TransitionClip, "{F13D107E-4499-4E87-9415-E26C54923F62}", "Slide from bottom", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"}, ":/svg/transition-icon-slidefrombottom.svg", {{"{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}", true, nullptr, 8}}, -1, -1},
        {"transitions/Slide_from_left.json", Enums::TransitionClip, "{5853FD5B-D288-44F4-AB9B-5FBD318D3CA9}", "Slide from left", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"}, ":/svg/transition-icon-slidefromleft.svg", {{"{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}", true, nullptr, 4}}, -1, -1},
        {"transitions/Slide_from_right.json", Enums::TransitionClip, "{760989FD-389D-4A56-A9C6-45F5CC41C7B2}", "Slide from right", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"}, ":/svg/transition-icon-slidefromright.svg", {{"{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}", true, nullptr, 1}}, -1, -1},
        {"transitions/Slide_from_top-left.json", Enums::TransitionClip, "{888C994E-E0F7-4990-A925-A948EF679BD8}", "Slide from top-left", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"}, ":/svg/transition-icon-slidefromtopleft.svg", {{"{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}", true, nullptr, 6}}, -1, -1},
        {"transitions/Slide_from_top.json", Enums::TransitionClip, "{90748962-9324-4A95-84A1-4C8324A18EB7}", "Slide from top", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"}, ":/svg/transition-icon-slidefromtop.svg", {{"{56AFDD84-4CDF-4A2F-A6B9-00B1DCBB13D3}", true, nullptr, 2}}, -1, -1},
        {"transitions/Spin_180.json", Enums::TransitionClip, "{E293C0B9-555E-4AAB-B67E-6B7B37EB3618}", "Spin 180", "{343E4A27-A5F5-4DC5-92A6-F03B2A685D66}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-spin-180.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 10000000}}, -1, -1},
        {"transitions/Warp_Simple.json", Enums::TransitionClip, "{37BC4992-6C87-4F50-9908-BACDC71D93C7}", "Warp Simple", "{03990930-6FCE-440F-8BDD-3DA66C824AD1}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-wrap-simple.svg", {{"{A0DA64FD-B006-4121-9FEE-01951E42D97B}", true, nullptr, 10000000}}, -1, -1},
        {"transitions/Wipes.json", Enums::TransitionClip, "{7146B4B3-C7BA-4970-9AC0-A084D1685E1A}", "Wipes", "{BBFC0C65-B2F4-457F-B3BD-885B62539311}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-wipe.svg", {}, -1, -1},
        {"transitions/Zoom_In.json", Enums::TransitionClip, "{93380CFE-18F4-4FA9-88DE-F924EAF3C428}", "Zoom In", "{E75681CF-B268-47DA-87FC-31D5B0219AC5}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-zoomin.svg", {}, -1, -1},
        {"transitions/Zoom_Out.json", Enums::TransitionClip, "{21EFFCFC-16DF-4EE2-BE97-3B57C69CB4B0}", "Zoom Out", "{ECF208FA-2046-454D-9DE1-AA32E2B7F19F}", {"{68c40725-f8a9-4a0b-8671-c866037bec45}"}, ":/svg/transition-icon-zoomout.svg", {}, -1, -1},
    };
    // clang-format on
    *count = int(sizeof(table) / sizeof(table[0]));
    // The array decays to a pointer and loses its length, and no end row marks where it stops, so
    // a caller must loop from 0 up to the count: at present 38 effects, 25 text presets and 23
    // transitions, 86 in all. The caller does not own the rows and must not free them.
    return table;
}

} // namespace shippedpresets
